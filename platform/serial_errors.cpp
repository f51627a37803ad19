#include "platform/serial_errors.h"

#include <fmt/format.h>

#include <cerrno>
#include <system_error>

namespace tarvo::platform {
namespace {

std::string Reason(int error, const std::string& holder) {
  switch (error) {
    case ENOENT:
    case ENODEV:
    case ENXIO: return "no such device";
    case EACCES:
    case EPERM:
      // Serial devices belong to the group dialout on Debian-like systems; a new group membership
      // takes effect only in a new login session.
      return "permission denied; add your user to the dialout group "
             "(sudo usermod -a -G dialout $USER) and log in again";
    case EBUSY:
    case EWOULDBLOCK:
      return holder.empty() ? "busy, in use by another program" : "busy, in use by " + holder;
    case ENOTTY: return "not a serial device";
    case EIO: return "input/output error; the device may have been unplugged";
    case ECANCELED: return "port closed";
    case EINVAL: return "setting not supported by the device";
    case EROFS: return "read-only file system";
    case ENOSPC: return "no space left on the device";
    default: return std::generic_category().message(error);
  }
}

}  // namespace

SerialStatus SerialError(const std::string& device, int error, const std::string& holder) {
  return {error, fmt::format("{}: {}", device, Reason(error, holder))};
}

bool SpeedTaken(uint32_t requested, uint32_t actual) {
  const uint64_t difference = requested > actual ? requested - actual : actual - requested;
  return difference * 50 <= requested;
}

SerialStatus SpeedNotTaken(const std::string& device, uint32_t requested, uint32_t actual) {
  return {
      ERANGE,
      fmt::format("{}: speed {} not supported by the driver; the line runs at {} bits per second",
                  device, requested, actual)};
}

}  // namespace tarvo::platform
