#pragma once
// A SysCalls that passes every call to the real system (so a real pty does the work) unless a test
// scripted something else: failures with a chosen errno, a serial port with modem lines and error
// counters, or a driver that runs at another speed than the one asked for.

#include <linux/serial.h>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/sys_calls.h"

namespace tarvo::platform::testing {

class FakeSysCalls : public SysCalls {
 public:
  /// The next `times` calls of `call` ("open", "read", "write", "poll", "flock", "tcsetattr", ...)
  /// fail with `error`; times < 0 means every call.
  void Fail(const std::string& call, int error, int times = 1) { failures_[call] = {error, times}; }
  /// Same for one ioctl request.
  void FailIoctl(unsigned long request, int error, int times = -1) {
    Fail(IoctlKey(request), error, times);
  }
  /// Opens of paths starting with `prefix` fail with `error` (lock folders).
  void DenyPath(std::string prefix, int error) {
    denied_paths_.emplace_back(std::move(prefix), error);
  }

  /// Behave like a real UART: answer TIOCMGET/TIOCMBIS/TIOCMBIC/TIOCSBRK/TIOCCBRK here.
  bool modem_lines = false;
  /// What TIOCGICOUNT answers; nullopt passes the call through (a pty refuses it).
  std::optional<serial_icounter_struct> counters;
  /// /proc looks empty, so no process holding a device can be found.
  bool hide_processes = false;
  /// get_speed answers this instead of the device.
  std::optional<uint32_t> driver_speed;
  /// A tty that was hung up: read() returns 0 (the end of the file) instead of data or EAGAIN.
  bool reads_end = false;
  /// The device side of every poll() reports POLLHUP, as for a pty whose master closed.
  bool poll_hangup = false;

  int modem_bits = 0;  // state of the modeled modem lines
  bool break_on = false;
  std::vector<termios> applied;  // every termios passed to tcsetattr
  int CallCount(const std::string& call) const;

  int open(const char* path, int flags, mode_t mode) override;
  int close(int fd) override;
  ssize_t read(int fd, void* buffer, std::size_t count) override;
  ssize_t write(int fd, const void* bytes, std::size_t count) override;
  int poll(pollfd* fds, nfds_t count, int timeout_ms) override;
  int ioctl(int fd, unsigned long request, void* argument) override;
  int fcntl(int fd, int command, int argument) override;
  int flock(int fd, int operation) override;
  int tcgetattr(int fd, termios* settings) override;
  int tcsetattr(int fd, int when, const termios* settings) override;
  int tcflush(int fd, int queue) override;
  int set_speed(int fd, uint32_t speed) override;
  int get_speed(int fd, uint32_t* speed) override;
  int eventfd(unsigned int initial, int flags) override;
  int clock_gettime(clockid_t clock, timespec* now) override;
  int link(const char* existing, const char* new_path) override;
  int unlink(const char* path) override;
  ssize_t readlink(const char* path, char* buffer, std::size_t size) override;
  std::string realpath(const char* path) override;
  std::vector<std::string> list_directory(const char* path) override;
  pid_t getpid() override;
  int kill(pid_t pid, int signal) override;
  int posix_openpt(int flags) override;
  int grantpt(int fd) override;
  int unlockpt(int fd) override;
  int ptsname_r(int fd, char* buffer, std::size_t size) override;

 private:
  struct Failure {
    int error = 0;
    int times = 0;
  };
  static std::string IoctlKey(unsigned long request) { return "ioctl:" + std::to_string(request); }
  /// Counts the call; true (with errno set) when it is scripted to fail now.
  bool Failing(const std::string& call);

  SysCalls& real_ = RealSysCalls();
  std::map<std::string, Failure> failures_;
  std::map<std::string, int> counts_;
  std::vector<std::pair<std::string, int>> denied_paths_;
};

}  // namespace tarvo::platform::testing
