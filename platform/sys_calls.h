#pragma once
// SysCalls: the seam between the serial layer and the kernel. Every system call that SerialDevice,
// the lock file, the holder lookup and PtyPair make goes through it, so tests can script failures
// (EACCES, EBUSY, a speed the driver does not take, ENOTTY for modem lines, EINTR) that a real
// pseudo-terminal never produces.
//
// The methods mirror the C calls: they return what the call returns and leave the reason in errno.

#include <poll.h>
#include <sys/types.h>
#include <termios.h>
#include <time.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tarvo::platform {

class SysCalls {
 public:
  virtual ~SysCalls() = default;

  virtual int open(const char* path, int flags, mode_t mode) = 0;
  virtual int close(int fd) = 0;
  virtual ssize_t read(int fd, void* buffer, std::size_t count) = 0;
  virtual ssize_t write(int fd, const void* bytes, std::size_t count) = 0;
  virtual int poll(pollfd* fds, nfds_t count, int timeout_ms) = 0;
  /// Requests without an argument (TIOCEXCL, TIOCSBRK) pass nullptr.
  virtual int ioctl(int fd, unsigned long request, void* argument) = 0;
  virtual int fcntl(int fd, int command, int argument) = 0;
  virtual int flock(int fd, int operation) = 0;

  virtual int tcgetattr(int fd, termios* settings) = 0;
  virtual int tcsetattr(int fd, int when, const termios* settings) = 0;
  virtual int tcflush(int fd, int queue) = 0;
  /// Sets input and output speed to any rate (termios2 with BOTHER).
  virtual int set_speed(int fd, uint32_t speed) = 0;
  /// Reads back the output speed the driver runs at.
  virtual int get_speed(int fd, uint32_t* speed) = 0;

  virtual int eventfd(unsigned int initial, int flags) = 0;
  virtual int clock_gettime(clockid_t clock, timespec* now) = 0;

  virtual int link(const char* existing, const char* new_path) = 0;
  virtual int unlink(const char* path) = 0;
  virtual ssize_t readlink(const char* path, char* buffer, std::size_t size) = 0;
  /// Resolves symbolic links; empty with errno set on failure.
  virtual std::string realpath(const char* path) = 0;
  /// Names of the entries of a folder without "." and ".."; empty when it cannot be read.
  virtual std::vector<std::string> list_directory(const char* path) = 0;

  virtual pid_t getpid() = 0;
  virtual int kill(pid_t pid, int signal) = 0;

  virtual int posix_openpt(int flags) = 0;
  virtual int grantpt(int fd) = 0;
  virtual int unlockpt(int fd) = 0;
  virtual int ptsname_r(int fd, char* buffer, std::size_t size) = 0;
};

/// The calls of the running system.
SysCalls& RealSysCalls();

/// Reads a small file whole through `sys` (lock files, /proc/<pid>/comm), retrying EINTR. At most
/// `limit` bytes; nullopt when it cannot be opened or read.
std::optional<std::string> ReadSmallFile(SysCalls& sys, const std::string& path,
                                         std::size_t limit = 4096);

}  // namespace tarvo::platform
