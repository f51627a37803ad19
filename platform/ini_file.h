#pragma once
// IniFile: the settings files of the programs ("[Section]" lines and "key=value" lines), read and
// written the way the Windows profile functions treat them, so files carried over keep working:
// - section and key names compare case-insensitively (ASCII); spaces and tabs around names and
//   values are ignored; a value is everything after the first '=', more '=' included; there are no
//   comments at the end of a line;
// - lines starting with ';' or '#' are comments; lines that are neither a section nor a key (and
//   keys above the first section) are kept but mean nothing;
// - a key that appears twice in a section, or in two sections of the same name, reads as its first
//   occurrence.
//
// Serialize() gives back every line as it was read (comments, unknown lines, spacing), each ended
// by
// "\n" (CR LF is accepted on input). Set changes only the line of its key; a new key goes right
// after the last key of its section, a new section at the end of the file.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/serial_status.h"

namespace tarvo::platform {

class IniFile {
 public:
  /// Any text is accepted; lines that mean nothing are kept as they are.
  static IniFile Parse(std::string_view text);
  /// nullopt when the file cannot be read (missing, unreadable, a folder, larger than 16 MiB).
  static std::optional<IniFile> Load(const std::string& path);

  std::optional<std::string> Get(std::string_view section, std::string_view key) const;
  /// The value as a whole decimal number (an optional '-', digits, nothing else); `fallback` when
  /// the key is missing, empty, not a whole number or out of range.
  int GetInt(std::string_view section, std::string_view key, int fallback) const;
  /// Line breaks in names or value become spaces (they would split the line); spaces around the
  /// value are not kept, as a later read trims them.
  void Set(std::string_view section, std::string_view key, std::string_view value);
  /// Removes every occurrence of the key in the section; false when there was none.
  bool Remove(std::string_view section, std::string_view key);

  std::string Serialize() const;
  /// Writes Serialize() to `path` with WriteFileAtomically.
  SerialStatus Save(const std::string& path) const;

 private:
  enum class LineKind : unsigned char { kOther, kSection, kEntry };
  struct Line {
    std::string text;  // as read, without the line end
    LineKind kind = LineKind::kOther;
    std::string name;   // section name or key, trimmed
    std::string value;  // trimmed
  };
  static Line ParseLine(std::string text);

  // Calls visit(index) for each key line of `section`, in file order.
  template <typename Visit>
  void ForEachEntry(std::string_view section, Visit visit) const;

  std::vector<Line> lines_;
};

}  // namespace tarvo::platform
