#pragma once
// A read position inside one line of a definition file. Every step checks the end of the line
// first, so nothing the loader does can read past it.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace tarvo::vezazodir {

class LineCursor {
 public:
  explicit LineCursor(std::string_view line) : line_(line) {}

  bool AtEnd() const { return position_ >= line_.size(); }
  /// The character at the read position; nullopt at the end of the line.
  std::optional<char> Peek() const;
  /// Moves past `count` characters, stopping at the end of the line.
  void Skip(std::size_t count = 1);
  /// Moves past space characters (not tabs: the file format knows blanks only).
  void SkipSpaces();
  /// Consumes `c` when it is the next character.
  bool Accept(char c);
  /// Consumes two hexadecimal digits (either case, no prefix) and returns their value; consumes
  /// nothing when the next two characters are not both digits.
  std::optional<uint8_t> HexByte();

 private:
  std::string_view line_;
  std::size_t position_ = 0;
};

}  // namespace tarvo::vezazodir
