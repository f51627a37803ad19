#include "platform/sys_calls.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <memory>

#include "platform/termios2_speed.h"

namespace tarvo::platform {
namespace {

class RealCalls final : public SysCalls {
 public:
  int open(const char* path, int flags, mode_t mode) override { return ::open(path, flags, mode); }
  int close(int fd) override { return ::close(fd); }
  ssize_t read(int fd, void* buffer, std::size_t count) override {
    return ::read(fd, buffer, count);
  }
  ssize_t write(int fd, const void* bytes, std::size_t count) override {
    return ::write(fd, bytes, count);
  }
  int poll(pollfd* fds, nfds_t count, int timeout_ms) override {
    return ::poll(fds, count, timeout_ms);
  }
  int ioctl(int fd, unsigned long request, void* argument) override {
    return ::ioctl(fd, request, argument);
  }
  int fcntl(int fd, int command, int argument) override { return ::fcntl(fd, command, argument); }
  int flock(int fd, int operation) override { return ::flock(fd, operation); }

  int tcgetattr(int fd, termios* settings) override { return ::tcgetattr(fd, settings); }
  int tcsetattr(int fd, int when, const termios* settings) override {
    return ::tcsetattr(fd, when, settings);
  }
  int tcflush(int fd, int queue) override { return ::tcflush(fd, queue); }
  int set_speed(int fd, uint32_t speed) override { return SetTermios2Speed(fd, speed); }
  int get_speed(int fd, uint32_t* speed) override { return GetTermios2Speed(fd, speed); }

  int eventfd(unsigned int initial, int flags) override { return ::eventfd(initial, flags); }
  int clock_gettime(clockid_t clock, timespec* now) override { return ::clock_gettime(clock, now); }

  int link(const char* existing, const char* new_path) override {
    return ::link(existing, new_path);
  }
  int unlink(const char* path) override { return ::unlink(path); }
  ssize_t readlink(const char* path, char* buffer, std::size_t size) override {
    return ::readlink(path, buffer, size);
  }
  std::string realpath(const char* path) override {
    const auto release = [](char* text) { ::free(text); };
    std::unique_ptr<char, decltype(release)> resolved(::realpath(path, nullptr), release);
    return resolved ? std::string(resolved.get()) : std::string();
  }
  std::vector<std::string> list_directory(const char* path) override {
    std::vector<std::string> names;
    const auto close_dir = [](DIR* dir) { ::closedir(dir); };
    std::unique_ptr<DIR, decltype(close_dir)> dir(::opendir(path), close_dir);
    if (!dir) {
      return names;
    }
    while (const dirent* entry = ::readdir(dir.get())) {
      const std::string name = entry->d_name;
      if (name != "." && name != "..") {
        names.push_back(name);
      }
    }
    return names;
  }

  pid_t getpid() override { return ::getpid(); }
  int kill(pid_t pid, int signal) override { return ::kill(pid, signal); }

  int posix_openpt(int flags) override { return ::posix_openpt(flags); }
  int grantpt(int fd) override { return ::grantpt(fd); }
  int unlockpt(int fd) override { return ::unlockpt(fd); }
  int ptsname_r(int fd, char* buffer, std::size_t size) override {
    return ::ptsname_r(fd, buffer, size);
  }
};

}  // namespace

SysCalls& RealSysCalls() {
  static RealCalls calls;
  return calls;
}

std::optional<std::string> ReadSmallFile(SysCalls& sys, const std::string& path,
                                         std::size_t limit) {
  const int fd = sys.open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY, 0);
  if (fd < 0) {
    return std::nullopt;
  }
  std::string contents(limit, '\0');
  std::size_t filled = 0;
  bool failed = false;
  while (filled < limit) {
    const ssize_t n = sys.read(fd, contents.data() + filled, limit - filled);
    if (n < 0 && errno == EINTR) {
      continue;
    }
    if (n < 0) {
      failed = true;
      break;
    }
    if (n == 0) {
      break;
    }
    filled += static_cast<std::size_t>(n);
  }
  sys.close(fd);
  if (failed) {
    return std::nullopt;
  }
  contents.resize(filled);
  return contents;
}

}  // namespace tarvo::platform
