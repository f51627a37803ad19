#include "vezazodir/tools/chunk_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

namespace tarvo::vezazodir {

bool ChunkFile::Open(const std::string& path) {
  Close();
  // No lock is taken, so other programs may still read and write the file.
  do {
    fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  } while (fd_ < 0 && errno == EINTR);
  if (fd_ < 0) return false;
  path_ = path;
  return true;
}

void ChunkFile::Close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

std::optional<uint64_t> ChunkFile::SizeByName() const {
  std::error_code error;
  if (!std::filesystem::is_regular_file(path_, error)) return std::nullopt;
  const auto size = std::filesystem::file_size(path_, error);
  if (error) return std::nullopt;
  return size;
}

std::size_t ChunkFile::Read(std::span<uint8_t> buffer) {
  std::size_t got = 0;
  while (fd_ >= 0 && got < buffer.size()) {
    const ssize_t n = ::read(fd_, buffer.data() + got, buffer.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  return got;
}

}  // namespace tarvo::vezazodir
