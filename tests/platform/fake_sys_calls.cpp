#include "tests/platform/fake_sys_calls.h"

#include <sys/ioctl.h>

#include <cerrno>

namespace tarvo::platform::testing {

bool FakeSysCalls::Failing(const std::string& call) {
  ++counts_[call];
  const auto found = failures_.find(call);
  if (found == failures_.end() || found->second.times == 0) {
    return false;
  }
  if (found->second.times > 0) {
    --found->second.times;
  }
  errno = found->second.error;
  return true;
}

int FakeSysCalls::CallCount(const std::string& call) const {
  const auto found = counts_.find(call);
  return found == counts_.end() ? 0 : found->second;
}

int FakeSysCalls::open(const char* path, int flags, mode_t mode) {
  for (const auto& [prefix, error] : denied_paths_) {
    if (std::string_view(path).substr(0, prefix.size()) == prefix) {
      errno = error;
      return -1;
    }
  }
  return Failing("open") ? -1 : real_.open(path, flags, mode);
}

int FakeSysCalls::close(int fd) {
  return real_.close(fd);
}

ssize_t FakeSysCalls::read(int fd, void* buffer, std::size_t count) {
  if (Failing("read")) return -1;
  return reads_end ? 0 : real_.read(fd, buffer, count);
}

ssize_t FakeSysCalls::write(int fd, const void* bytes, std::size_t count) {
  return Failing("write") ? -1 : real_.write(fd, bytes, count);
}

int FakeSysCalls::poll(pollfd* fds, nfds_t count, int timeout_ms) {
  if (Failing("poll")) return -1;
  if (poll_hangup && count > 0) {
    for (nfds_t i = 0; i < count; ++i) fds[i].revents = 0;
    fds[0].revents = POLLHUP;  // the device comes first; the wake-up descriptor stays quiet
    return 1;
  }
  return real_.poll(fds, count, timeout_ms);
}

int FakeSysCalls::ioctl(int fd, unsigned long request, void* argument) {
  if (Failing(IoctlKey(request))) {
    return -1;
  }
  if (request == TIOCGICOUNT && counters) {
    *static_cast<serial_icounter_struct*>(argument) = *counters;
    return 0;
  }
  if (!modem_lines) {
    return real_.ioctl(fd, request, argument);
  }
  switch (request) {
    case TIOCMGET: *static_cast<int*>(argument) = modem_bits; return 0;
    case TIOCMBIS: modem_bits |= *static_cast<int*>(argument); return 0;
    case TIOCMBIC: modem_bits &= ~*static_cast<int*>(argument); return 0;
    case TIOCSBRK:
    case TIOCCBRK: break_on = request == TIOCSBRK; return 0;
    default: return real_.ioctl(fd, request, argument);
  }
}

int FakeSysCalls::fcntl(int fd, int command, int argument) {
  return Failing("fcntl") ? -1 : real_.fcntl(fd, command, argument);
}

int FakeSysCalls::flock(int fd, int operation) {
  return Failing("flock") ? -1 : real_.flock(fd, operation);
}

int FakeSysCalls::tcgetattr(int fd, termios* settings) {
  return Failing("tcgetattr") ? -1 : real_.tcgetattr(fd, settings);
}

int FakeSysCalls::tcsetattr(int fd, int when, const termios* settings) {
  if (Failing("tcsetattr")) {
    return -1;
  }
  applied.push_back(*settings);
  return real_.tcsetattr(fd, when, settings);
}

int FakeSysCalls::tcflush(int fd, int queue) {
  return Failing("tcflush") ? -1 : real_.tcflush(fd, queue);
}

int FakeSysCalls::set_speed(int fd, uint32_t speed) {
  return Failing("set_speed") ? -1 : real_.set_speed(fd, speed);
}

int FakeSysCalls::get_speed(int fd, uint32_t* speed) {
  if (Failing("get_speed")) {
    return -1;
  }
  if (driver_speed) {
    *speed = *driver_speed;
    return 0;
  }
  return real_.get_speed(fd, speed);
}

int FakeSysCalls::eventfd(unsigned int initial, int flags) {
  return Failing("eventfd") ? -1 : real_.eventfd(initial, flags);
}

int FakeSysCalls::clock_gettime(clockid_t clock, timespec* now) {
  return real_.clock_gettime(clock, now);
}

int FakeSysCalls::link(const char* existing, const char* new_path) {
  return Failing("link") ? -1 : real_.link(existing, new_path);
}

int FakeSysCalls::unlink(const char* path) {
  return real_.unlink(path);
}

ssize_t FakeSysCalls::readlink(const char* path, char* buffer, std::size_t size) {
  return real_.readlink(path, buffer, size);
}

std::string FakeSysCalls::realpath(const char* path) {
  return real_.realpath(path);
}

std::vector<std::string> FakeSysCalls::list_directory(const char* path) {
  if (hide_processes && std::string_view(path) == "/proc") {
    return {};
  }
  return real_.list_directory(path);
}

pid_t FakeSysCalls::getpid() {
  return real_.getpid();
}

int FakeSysCalls::kill(pid_t pid, int signal) {
  return real_.kill(pid, signal);
}

int FakeSysCalls::posix_openpt(int flags) {
  return Failing("posix_openpt") ? -1 : real_.posix_openpt(flags);
}

int FakeSysCalls::grantpt(int fd) {
  return real_.grantpt(fd);
}

int FakeSysCalls::unlockpt(int fd) {
  return real_.unlockpt(fd);
}

int FakeSysCalls::ptsname_r(int fd, char* buffer, std::size_t size) {
  return real_.ptsname_r(fd, buffer, size);
}

}  // namespace tarvo::platform::testing
