#pragma once
// The SPP file transfer of local port 1: the file, the chunk in flight and the counters the two
// transfer windows show. The windows own it while they are open and hang it on PanelApp, so the
// receive path and the poll can run the steps (file_transfer_steps.h). The mode (sending,
// receiving, idle) is the SPP link state.
//
// Counts are 64 bits throughout, so files above 4 GiB show their true totals.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "platform/clock.h"

namespace tarvo::smart {

/// The SPP link states the transfer moves through.
inline constexpr uint8_t kSppIdle = 5;
inline constexpr uint8_t kSppSending = 10;
inline constexpr uint8_t kSppEndOfFile = 11;
inline constexpr uint8_t kSppSendCancelled = 12;
inline constexpr uint8_t kSppReceiving = 15;

/// Largest chunk: a transparent run; a command-mode chunk is at most kCommandChunkLimit.
inline constexpr std::size_t kTransparentChunkLimit = 5000;
inline constexpr std::size_t kCommandChunkLimit = 330;

/// A file opened for a transfer: read from its start when sending, written from its start when
/// saving. Failures keep the operating system's errno.
class TransferFile {
 public:
  TransferFile() = default;
  ~TransferFile();
  TransferFile(TransferFile&& other) noexcept { *this = std::move(other); }
  TransferFile& operator=(TransferFile&& other) noexcept;

  /// An existing file for reading; 0 or errno. Another transfer holding it refuses (EWOULDBLOCK).
  int OpenForSending(const std::string& path);
  /// Creates `path` or empties an existing one, for writing; 0 or errno.
  int OpenForSaving(const std::string& path);
  /// Up to `buffer.size()` bytes; the count (0 at the end) or -errno.
  int64_t Read(std::span<uint8_t> buffer);
  /// All of `bytes`; 0 or errno. What was written before a failure stays in the file.
  int Write(std::span<const uint8_t> bytes);
  void Close();

  bool IsOpen() const { return fd_ >= 0; }
  uint64_t length() const { return length_; }
  /// Bytes read or written since the file was opened.
  uint64_t position() const { return position_; }
  const std::string& path() const { return path_; }

 private:
  int Open(const std::string& path, int flags);

  int fd_ = -1;
  uint64_t length_ = 0;
  uint64_t position_ = 0;
  std::string path_;
};

struct SppTransfer {
  TransferFile file;
  std::size_t chunk_size = kCommandChunkLimit;
  platform::Millis delay{0};

  uint64_t done = 0;   // bytes sent or received since "Start"/"Continue" or the window opened
  uint64_t total = 0;  // to send, shown after the slash
  platform::Millis start{0};
  platform::Millis last_chunk{0};
  int64_t elapsed_ms = 0;
  uint32_t retransmissions = 0;
  bool awaiting_confirm = false;

  /// Set when the send reached the end of the file: the button now reads "Complete".
  bool completed = false;
  /// The file failed (read or write); the message was shown and the transfer stopped.
  bool failed = false;

  /// Transparent mode: the bytes at the end of PanelApp::transfer_chunk that are not on the line
  /// yet. A chunk goes out as far as the line takes it without waiting and the rest on the next
  /// polls, so a line slower than a chunk per poll never holds the panel's loop.
  std::size_t raw_pending = 0;
  /// When the line last took a byte of the chunk.
  platform::Millis raw_progress{0};

  /// Bytes per millisecond, as the windows show "Kbytes/s".
  double Speed() const {
    return elapsed_ms > 0 ? static_cast<double>(done) / static_cast<double>(elapsed_ms) : 0.0;
  }
  double ElapsedSeconds() const { return static_cast<double>(elapsed_ms) * 0.001; }
  /// Zeroes speed, counters and times, as each window does when it opens.
  void ResetCounters();
};

}  // namespace tarvo::smart
