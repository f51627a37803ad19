#pragma once
// WorkbenchSettings: the settings file "TarvoVezazodir.ini", section [Settings]: the five UART
// keys (uart_settings.h) and the main window's "InterpretTraffic" and "LastFile". Lines it does
// not know are kept. Saves are atomic, and create the file's folder when it is missing.
//
// Where the file lives is the program's choice (SettingsPathFor); the core takes a path.

#include <filesystem>
#include <string>
#include <string_view>

#include "platform/ini_file.h"
#include "platform/serial_status.h"

namespace tarvo::vezazodir {

inline constexpr std::string_view kSettingsFileName = "TarvoVezazodir.ini";

/// The settings file of a program in `program_dir`: there when that folder is writable, else
/// `config_home`/tarvo/TarvoVezazodir.ini (config_home: $XDG_CONFIG_HOME when absolute, else
/// ~/.config; see ConfigHome).
std::filesystem::path SettingsPathFor(const std::filesystem::path& program_dir,
                                      const std::filesystem::path& config_home);
/// $XDG_CONFIG_HOME when it is an absolute path, else $HOME/.config.
std::filesystem::path ConfigHome();

class WorkbenchSettings {
 public:
  explicit WorkbenchSettings(std::filesystem::path path) : path_(std::move(path)) {}

  const std::filesystem::path& path() const { return path_; }

  /// Reads the file. A missing file is no failure (every key takes its default); false when the
  /// file exists but cannot be read (then it counts as empty).
  bool Load();

  platform::IniFile& ini() { return ini_; }
  const platform::IniFile& ini() const { return ini_; }

  /// "InterpretTraffic" (missing: true; any stored number but 0 is true).
  bool InterpretTraffic() const;
  /// "LastFile" (missing: "commands.dir").
  std::string LastFile() const;
  void SetInterpretTraffic(bool on);
  void SetLastFile(std::string_view file_name);

  /// Writes the file as it now stands.
  platform::SerialStatus Save() const;

 private:
  std::filesystem::path path_;
  platform::IniFile ini_;
};

}  // namespace tarvo::vezazodir
