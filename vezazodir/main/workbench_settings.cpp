#include "vezazodir/main/workbench_settings.h"

#include <unistd.h>

#include <cstdlib>

#include "vezazodir/main/command_directory.h"
#include "vezazodir/main/uart_settings.h"

namespace tarvo::vezazodir {
namespace {

constexpr std::string_view kInterpretTrafficKey = "InterpretTraffic";
constexpr std::string_view kLastFileKey = "LastFile";

}  // namespace

std::filesystem::path ConfigHome() {
  if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg != nullptr) {
    std::filesystem::path path(xdg);
    if (path.is_absolute()) return path;
  }
  const char* home = std::getenv("HOME");
  return std::filesystem::path(home != nullptr ? home : "") / ".config";
}

std::filesystem::path SettingsPathFor(const std::filesystem::path& program_dir,
                                      const std::filesystem::path& config_home) {
  if (!program_dir.empty() && ::access(program_dir.c_str(), W_OK) == 0) {
    return program_dir / kSettingsFileName;
  }
  return config_home / "tarvo" / kSettingsFileName;
}

bool WorkbenchSettings::Load() {
  ini_ = platform::IniFile::Parse("");
  std::error_code error;
  const bool exists = std::filesystem::exists(path_, error);
  if (error) return false;
  if (!exists) return true;
  auto loaded = platform::IniFile::Load(path_.string());
  if (!loaded) return false;
  ini_ = std::move(*loaded);
  return true;
}

bool WorkbenchSettings::InterpretTraffic() const {
  return ini_.GetInt(kSettingsSection, kInterpretTrafficKey, 1) != 0;
}

std::string WorkbenchSettings::LastFile() const {
  return ini_.Get(kSettingsSection, kLastFileKey).value_or(std::string(kDefaultDirectoryFile));
}

void WorkbenchSettings::SetInterpretTraffic(bool on) {
  ini_.Set(kSettingsSection, kInterpretTrafficKey, on ? "1" : "0");
}

void WorkbenchSettings::SetLastFile(std::string_view file_name) {
  ini_.Set(kSettingsSection, kLastFileKey, file_name);
}

platform::SerialStatus WorkbenchSettings::Save() const {
  if (path_.has_parent_path()) {
    std::error_code ignored;  // a folder that cannot be made shows up as a failed save
    std::filesystem::create_directories(path_.parent_path(), ignored);
  }
  return ini_.Save(path_.string());
}

}  // namespace tarvo::vezazodir
