#include "platform/uucp_lock.h"

#include <fcntl.h>

#include <cerrno>

#include <fmt/format.h>

#include "platform/port_holder.h"

namespace tarvo::platform {
namespace {

constexpr std::string_view kDevPrefix = "/dev/";

bool WriteAll(SysCalls& sys, int fd, const std::string& text) {
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = sys.write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) {
      continue;
    }
    if (n <= 0) {
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

std::string UucpLockName(std::string_view device_path) {
  if (device_path.substr(0, kDevPrefix.size()) == kDevPrefix) {
    device_path.remove_prefix(kDevPrefix.size());
  }
  while (!device_path.empty() && device_path.front() == '/') {
    device_path.remove_prefix(1);
  }
  std::string name = "LCK..";
  for (const char c : device_path) {
    name += c == '/' ? '_' : c;
  }
  return name;
}

UucpLock::Result UucpLock::Acquire(const std::string& device_path, pid_t* holder) {
  Release();
  const std::string name = UucpLockName(device_path);
  for (const char* folder : kLockFolders) {
    const Result result = TryFolder(fmt::format("{}/{}", folder, name), holder);
    if (result != Result::kNoLockFolder) {
      return result;
    }
  }
  return Result::kNoLockFolder;
}

UucpLock::Result UucpLock::TryFolder(const std::string& lock_path, pid_t* holder) {
  const pid_t self = sys_.getpid();
  // The lock is written under a private name and then linked to its real name, so no other program
  // ever reads a lock file that is still empty and takes it for a stale one.
  const std::string temp_path = fmt::format("{}.{}", lock_path, self);
  const int fd =
      sys_.open(temp_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644);
  if (fd < 0) {
    return Result::kNoLockFolder;
  }
  const bool written = WriteAll(sys_, fd, fmt::format("{:>10}\n", self));
  sys_.close(fd);
  Result result = Result::kNoLockFolder;
  // A few rounds: a stale lock is removed and the link tried again; another program may win the
  // race in between, and flock still keeps our own programs apart whatever happens here.
  for (int round = 0; written && round < 3; ++round) {
    if (sys_.link(temp_path.c_str(), lock_path.c_str()) == 0) {
      path_ = lock_path;
      result = Result::kLocked;
      break;
    }
    if (errno != EEXIST) {
      break;
    }
    const std::optional<std::string> text = ReadSmallFile(sys_, lock_path, 64);
    const std::optional<pid_t> owner = text ? ParsePid(*text) : std::nullopt;
    if (owner && ProcessExists(sys_, *owner)) {
      if (holder != nullptr) {
        *holder = *owner;
      }
      result = Result::kHeld;
      break;
    }
    sys_.unlink(lock_path.c_str());
  }
  sys_.unlink(temp_path.c_str());
  return result;
}

void UucpLock::Release() {
  if (!path_.empty()) {
    sys_.unlink(path_.c_str());
    path_.clear();
  }
}

}  // namespace tarvo::platform
