// Any bytes as a settings file: parsing never fails, Serialize gives back a file that parses to the
// same text again, and a value set and saved reads back the same after a reload.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/ini_file.h"

using tarvo::platform::IniFile;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  // The bytes after the first NUL (if any) become a value to set; the rest is the file.
  const std::size_t split = std::min(input.find('\0'), input.size());
  const std::string_view text = input.substr(0, split);
  const std::string_view value = input.substr(std::min(split + 1, input.size()));

  IniFile ini = IniFile::Parse(text);
  const std::string once = ini.Serialize();
  if (IniFile::Parse(once).Serialize() != once) std::abort();

  ini.Set("Settings", "LastFile", value);
  const IniFile reloaded = IniFile::Parse(ini.Serialize());
  if (reloaded.Get("settings", "LASTFILE") != ini.Get("Settings", "LastFile")) std::abort();
  if (reloaded.GetInt("Settings", "ComPort", -1) != ini.GetInt("Settings", "ComPort", -1)) {
    std::abort();
  }
  ini.Remove("Settings", "LastFile");
  if (ini.Get("Settings", "LastFile")) std::abort();
  return 0;
}
