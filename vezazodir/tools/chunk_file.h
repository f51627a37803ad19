#pragma once
// The file the binary file sender reads: opened read-only while other programs may go on reading
// and writing it, its size taken by name, read in chunks.

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace tarvo::vezazodir {

class ChunkFile {
 public:
  ChunkFile() = default;
  ~ChunkFile() { Close(); }
  ChunkFile(const ChunkFile&) = delete;
  ChunkFile& operator=(const ChunkFile&) = delete;

  bool Open(const std::string& path);
  void Close();
  bool IsOpen() const { return fd_ >= 0; }
  const std::string& path() const { return path_; }

  /// The size of the file now under its name; nullopt when it cannot be told (not a regular file,
  /// gone).
  std::optional<uint64_t> SizeByName() const;
  /// Reads up to buffer.size() bytes; fewer only at the end of the file or on a read error. Nothing
  /// is read ahead, so a file that another program changes is read as it is now.
  std::size_t Read(std::span<uint8_t> buffer);

 private:
  int fd_ = -1;
  std::string path_;
};

}  // namespace tarvo::vezazodir
