#include "smart/module/spp_transfer.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace tarvo::smart {

TransferFile::~TransferFile() {
  Close();
}

TransferFile& TransferFile::operator=(TransferFile&& other) noexcept {
  if (this != &other) {
    Close();
    fd_ = std::exchange(other.fd_, -1);
    length_ = other.length_;
    position_ = other.position_;
    path_ = std::move(other.path_);
  }
  return *this;
}

int TransferFile::Open(const std::string& path, int flags) {
  Close();
  const int fd = ::open(path.c_str(), flags | O_CLOEXEC, 0644);
  if (fd < 0) return errno;
  // Nobody else may use the file while it crosses the link; on Linux that is an advisory lock.
  struct stat info {};
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || ::fstat(fd, &info) != 0) {
    const int error = errno;
    ::close(fd);
    return error;
  }
  fd_ = fd;
  path_ = path;
  position_ = 0;
  length_ = S_ISREG(info.st_mode) ? static_cast<uint64_t>(info.st_size) : 0;
  return 0;
}

int TransferFile::OpenForSending(const std::string& path) {
  return Open(path, O_RDONLY);
}

int TransferFile::OpenForSaving(const std::string& path) {
  // Emptied, so a shorter transfer never leaves the end of an older file behind it.
  const int error = Open(path, O_WRONLY | O_CREAT);
  if (error != 0) return error;
  if (::ftruncate(fd_, 0) != 0 && errno != EINVAL) {
    const int failed = errno;
    Close();
    return failed;
  }
  length_ = 0;
  return 0;
}

int64_t TransferFile::Read(std::span<uint8_t> buffer) {
  if (fd_ < 0) return -EBADF;
  std::size_t got = 0;
  while (got < buffer.size()) {
    const ssize_t n = ::read(fd_, buffer.data() + got, buffer.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && got == 0) return -errno;
    if (n < 0) break;
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  position_ += got;
  return static_cast<int64_t>(got);
}

int TransferFile::Write(std::span<const uint8_t> bytes) {
  if (fd_ < 0) return EBADF;
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    if (n == 0) return EIO;
    position_ += static_cast<uint64_t>(n);
    bytes = bytes.subspan(static_cast<std::size_t>(n));
  }
  return 0;
}

void TransferFile::Close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

void SppTransfer::ResetCounters() {
  done = 0;
  total = 0;
  start = platform::Millis{0};
  last_chunk = platform::Millis{0};
  elapsed_ms = 0;
  retransmissions = 0;
  awaiting_confirm = false;
  completed = false;
  failed = false;
  raw_pending = 0;
}

}  // namespace tarvo::smart
