#include "platform/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <filesystem>
#include <system_error>

#include <fmt/format.h>

namespace tarvo::platform {
namespace {

namespace fs = std::filesystem;

SerialStatus Failure(const std::string& path, int error) {
  return {error, fmt::format("{}: cannot save: {}", path, std::generic_category().message(error))};
}

/// Follows symbolic links, so the save replaces the file a link points to instead of the link.
fs::path ResolveLinks(fs::path path) {
  std::error_code error;
  for (int hops = 0; hops < 40 && fs::is_symlink(path, error); ++hops) {
    const fs::path target = fs::read_symlink(path, error);
    if (error) break;
    path = target.is_absolute() ? target : path.parent_path() / target;
  }
  return path;
}

/// Creates a new file next to `target` with a name no other writer uses; -1 and errno on failure.
int CreateTemporary(const fs::path& target, std::string* name) {
  static std::atomic<unsigned> counter{0};
  for (int attempt = 0; attempt < 100; ++attempt) {
    *name = (target.parent_path() /
             fmt::format(".{}.{}.{}.tmp", target.filename().string(), getpid(), counter++))
                .string();
    // 0666 lets the umask decide, as for any new file.
    const int fd = open(name->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  errno = EEXIST;
  return -1;
}

int WriteAll(int fd, std::string_view contents) {
  while (!contents.empty()) {
    const ssize_t written = write(fd, contents.data(), contents.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    contents.remove_prefix(static_cast<std::size_t>(written));
  }
  return 0;
}

/// Makes the rename itself durable. Some file systems cannot flush a folder (EINVAL); the rename
/// has happened there all the same.
int SyncFolder(const fs::path& folder) {
  const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return errno;
  const int error = fsync(fd) == 0 || errno == EINVAL ? 0 : errno;
  close(fd);
  return error;
}

}  // namespace

SerialStatus WriteFileAtomically(const std::string& path, std::string_view contents) {
  fs::path target = ResolveLinks(path);
  if (target.filename().empty()) return Failure(path, EISDIR);
  if (target.parent_path().empty()) target = fs::path(".") / target;

  std::string temporary;
  const int fd = CreateTemporary(target, &temporary);
  if (fd < 0) return Failure(path, errno);

  struct stat old_file {};
  if (stat(target.c_str(), &old_file) == 0 && S_ISREG(old_file.st_mode)) {
    fchmod(fd, old_file.st_mode & 07777);  // best effort: the new contents matter more
  }
  int error = WriteAll(fd, contents);
  if (error == 0 && fsync(fd) != 0) error = errno;
  // close() reports delayed write errors of some file systems (NFS); it is never retried.
  if (close(fd) != 0 && error == 0) error = errno;
  if (error == 0 && rename(temporary.c_str(), target.c_str()) != 0) error = errno;
  if (error != 0) {
    unlink(temporary.c_str());
    return Failure(path, error);
  }
  error = SyncFolder(target.parent_path());
  return error == 0 ? SerialStatus::Ok() : Failure(path, error);
}

}  // namespace tarvo::platform
