#include "platform/com_ports.h"

#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "platform/ini_file.h"

namespace tarvo::platform {
namespace {

constexpr std::string_view kSection = "Ports";
constexpr std::string_view kWindowsDevicePrefix = "\\\\.\\";

std::string Environment(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? std::string(value) : std::string();
}

std::string HomeFolder() {
  std::string home = Environment("HOME");
  if (!home.empty()) {
    return home;
  }
  std::vector<char> buffer(16384);
  passwd entry{};
  passwd* found = nullptr;
  if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr &&
      found->pw_dir != nullptr) {
    return found->pw_dir;
  }
  return ".";
}

std::string ComKey(unsigned number) {
  return fmt::format("COM{}", number);
}

bool ValidNumber(unsigned number) {
  return number >= 1 && number <= kMaxComPort;
}

SerialStatus NoSuchPort(std::string_view name) {
  return {ENODEV,
          fmt::format("{}: no such port; COM port numbers run from 1 to {}", name, kMaxComPort)};
}

void SetError(SerialStatus* error, SerialStatus status) {
  if (error != nullptr) {
    *error = std::move(status);
  }
}

// The ports file as it is now; an empty one when it does not exist yet.
std::optional<IniFile> LoadForUpdate(const std::string& path, SerialStatus* error) {
  if (std::optional<IniFile> file = IniFile::Load(path)) {
    return file;
  }
  std::error_code ignored;
  if (std::filesystem::exists(path, ignored)) {
    *error = {EIO, fmt::format("{}: cannot read the ports file", path)};
    return std::nullopt;
  }
  return IniFile::Parse("");
}

}  // namespace

std::string PortsFilePath() {
  if (std::string file = Environment("TARVO_PORTS_FILE"); !file.empty()) {
    return file;
  }
  // A relative XDG_CONFIG_HOME is invalid and is ignored, as the XDG base directory rules say.
  if (const std::string config = Environment("XDG_CONFIG_HOME");
      !config.empty() && config.front() == '/') {
    return config + "/tarvo/ports.ini";
  }
  return HomeFolder() + "/.config/tarvo/ports.ini";
}

std::optional<unsigned> ParseComName(std::string_view name) {
  if (name.substr(0, kWindowsDevicePrefix.size()) == kWindowsDevicePrefix) {
    name.remove_prefix(kWindowsDevicePrefix.size());
  }
  if (name.size() < 4) {
    return std::nullopt;
  }
  const auto upper = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; };
  if (upper(name[0]) != 'C' || upper(name[1]) != 'O' || upper(name[2]) != 'M') {
    return std::nullopt;
  }
  unsigned number = 0;
  for (const char c : name.substr(3)) {
    if (c < '0' || c > '9') {
      return std::nullopt;
    }
    const unsigned digit = static_cast<unsigned>(c - '0');
    number = number > (UINT_MAX - digit) / 10 ? UINT_MAX : number * 10 + digit;
  }
  return number;
}

std::optional<std::string> ComPortDevice(unsigned number, SerialStatus* error) {
  if (!ValidNumber(number)) {
    SetError(error, NoSuchPort(ComKey(number)));
    return std::nullopt;
  }
  if (const std::optional<IniFile> file = IniFile::Load(PortsFilePath())) {
    if (std::optional<std::string> device = file->Get(kSection, ComKey(number));
        device && !device->empty()) {
      return device;
    }
  }
  return fmt::format("/dev/ttyS{}", number - 1);
}

std::optional<std::string> ResolvePortName(std::string_view name_or_path, SerialStatus* error) {
  if (name_or_path.empty()) {
    SetError(error, {ENODEV, "no serial port given"});
    return std::nullopt;
  }
  if (const std::optional<unsigned> number = ParseComName(name_or_path)) {
    if (!ValidNumber(*number)) {
      SetError(error, NoSuchPort(name_or_path));
      return std::nullopt;
    }
    return ComPortDevice(*number, error);
  }
  return std::string(name_or_path);
}

SerialStatus RegisterComPort(unsigned number, const std::string& device) {
  if (!ValidNumber(number)) {
    return NoSuchPort(ComKey(number));
  }
  const std::string path = PortsFilePath();
  SerialStatus status;
  std::optional<IniFile> file = LoadForUpdate(path, &status);
  if (!file) {
    return status;
  }
  const std::filesystem::path folder = std::filesystem::path(path).parent_path();
  std::error_code failure;
  if (!folder.empty()) {
    std::filesystem::create_directories(folder, failure);
  }
  if (failure) {
    return {failure.value(),
            fmt::format("{}: cannot create the folder: {}", folder.string(), failure.message())};
  }
  file->Set(kSection, ComKey(number), device);
  return file->Save(path);
}

SerialStatus UnregisterComPort(unsigned number) {
  if (!ValidNumber(number)) {
    return NoSuchPort(ComKey(number));
  }
  const std::string path = PortsFilePath();
  SerialStatus status;
  std::optional<IniFile> file = LoadForUpdate(path, &status);
  if (!file) {
    return status;
  }
  if (!file->Remove(kSection, ComKey(number))) {
    return SerialStatus::Ok();
  }
  return file->Save(path);
}

}  // namespace tarvo::platform
