#include "platform/ready_flag.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdint>

namespace tarvo::platform {

bool ReadyFlag::Open() {
  Close();
  fd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  return fd_ >= 0;
}

void ReadyFlag::Close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  raised_ = false;
}

void ReadyFlag::Set(bool raised) {
  if (fd_ < 0 || raised == raised_) return;
  uint64_t value = 1;
  // An eventfd polls readable while its counter is not zero: writing 1 raises it, reading the
  // counter back lowers it. Neither can block (EFD_NONBLOCK) or fail short of a closed descriptor.
  [[maybe_unused]] const ssize_t done =
      raised ? ::write(fd_, &value, sizeof value) : ::read(fd_, &value, sizeof value);
  raised_ = raised;
}

}  // namespace tarvo::platform
