#include "platform/pty_pair.h"

#include <fcntl.h>

#include <array>
#include <cerrno>
#include <utility>

#include "platform/serial_errors.h"
#include "platform/termios_settings.h"

namespace tarvo::platform {
namespace {

constexpr const char* kPtyName = "pseudo-terminal";

}  // namespace

std::optional<PtyPair> PtyPair::Create(SerialStatus* error, SysCalls& sys) {
  PtyPair pair(sys);
  const auto fail = [&](const std::string& device) -> std::optional<PtyPair> {
    if (error != nullptr) {
      *error = SerialError(device, errno);
    }
    return std::nullopt;  // `pair` closes what was opened
  };
  pair.master_ = sys.posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (pair.master_ < 0 || sys.grantpt(pair.master_) != 0 || sys.unlockpt(pair.master_) != 0) {
    return fail(kPtyName);
  }
  std::array<char, 128> name{};
  if (const int result = sys.ptsname_r(pair.master_, name.data(), name.size()); result != 0) {
    errno = result;
    return fail(kPtyName);
  }
  pair.slave_path_ = name.data();
  pair.slave_keepalive_ = sys.open(pair.slave_path_.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC, 0);
  if (pair.slave_keepalive_ < 0) {
    return fail(pair.slave_path_);
  }
  termios settings{};
  if (sys.tcgetattr(pair.slave_keepalive_, &settings) != 0) {
    return fail(pair.slave_path_);
  }
  ApplyRawMode(settings);
  if (sys.tcsetattr(pair.slave_keepalive_, TCSANOW, &settings) != 0) {
    return fail(pair.slave_path_);
  }
  return pair;
}

PtyPair::PtyPair(PtyPair&& other) noexcept
    : sys_(other.sys_),
      master_(std::exchange(other.master_, -1)),
      slave_keepalive_(std::exchange(other.slave_keepalive_, -1)),
      slave_path_(std::move(other.slave_path_)) {}

PtyPair& PtyPair::operator=(PtyPair&& other) noexcept {
  if (this != &other) {
    Reset();
    sys_ = other.sys_;
    master_ = std::exchange(other.master_, -1);
    slave_keepalive_ = std::exchange(other.slave_keepalive_, -1);
    slave_path_ = std::move(other.slave_path_);
  }
  return *this;
}

PtyPair::~PtyPair() {
  Reset();
}

int PtyPair::ReleaseMaster() {
  return std::exchange(master_, -1);
}

void PtyPair::Reset() {
  if (master_ >= 0) {
    sys_->close(std::exchange(master_, -1));
  }
  if (slave_keepalive_ >= 0) {
    sys_->close(std::exchange(slave_keepalive_, -1));
  }
}

}  // namespace tarvo::platform
