// Any bytes as the outside text the serial layer reads: a UUCP lock file's pid, a device path for a
// lock name, a port name typed by the user. Nothing may crash, and the answers must be consistent.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/com_ports.h"
#include "platform/port_holder.h"
#include "platform/uucp_lock.h"

using namespace tarvo::platform;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);

  if (const std::optional<pid_t> pid = ParsePid(input); pid && *pid <= 0) {
    std::abort();
  }

  const std::string lock = UucpLockName(input);
  if (lock.compare(0, 5, "LCK..") != 0 || lock.find('/') != std::string::npos) {
    std::abort();  // a lock name must stay inside the lock folder
  }

  if (const std::optional<unsigned> number = ParseComName(input)) {
    // Only "COM" + digits (after an optional "\\.\") is a COM name.
    if (input.size() < 4) {
      std::abort();
    }
    if (ParseComName("COM" + std::to_string(*number)) != number) {
      std::abort();
    }
  }
  return 0;
}
