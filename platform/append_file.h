#pragma once
// AppendFile: a file created (replacing an old one) and then only appended to, as log files are.
// Failures carry errno so callers can show the operating system's own number and description.

#include <cstddef>
#include <string>
#include <string_view>

namespace tarvo::platform {

class AppendFile {
 public:
  AppendFile() = default;
  ~AppendFile();
  AppendFile(const AppendFile&) = delete;
  AppendFile& operator=(const AppendFile&) = delete;

  /// Creates or truncates `path` for writing (others may read it meanwhile). Returns 0 or errno.
  int Create(const std::string& path);
  /// Writes all bytes. Returns 0 or errno (ENOSPC on a full disk, EBADF after a failed descriptor).
  int Append(std::string_view bytes);
  void Close();
  bool IsOpen() const { return fd_ >= 0; }
  const std::string& path() const { return path_; }

 private:
  int fd_ = -1;
  std::string path_;
};

}  // namespace tarvo::platform
