#pragma once
// FileSender: the core of the binary file sender's window. It sends the bytes of any file
// unchanged, in chunks of at most 340 bytes, each through SendPacket, with at most four chunks
// waiting in the transmit queue: it starts with four credits and gets one back with every
// TxDoneNotification. Timer_TransferRate (500 ms) updates the rate, amount and time labels; at the
// end the overall rate is shown and the window closes.
//
// Life of a transfer, as the window drives it:
//   Open(path)  -> false: the error dialog was shown, no window
//   Shown()     -> the first four chunks go out
//   OnTxDone()  -> one more chunk each time (the main window calls it for every TxDoneNotification)
//   Cancel()    -> no further chunk is read; chunks already queued are still written
//   the finished callback tells the window to close with a result; then it calls Closed().
//
// Sound behaviour beyond the plain rules: a read that fails halfway is reported with the read error
// and ends the transfer as failed (never as finished); a chunk SendPacket could not queue is kept
// and offered again on the next credit; the percentage is exact for files of any size.
//
// Threads: the main thread only.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/clock.h"
#include "platform/user_dialogs.h"
#include "proto/frame.h"
#include "vezazodir/tools/chunk_file.h"
#include "vezazodir/tools/tool_interfaces.h"
#include "vezazodir/tools/transfer_texts.h"

namespace tarvo::vezazodir {

inline constexpr std::size_t kSendChunkSize = proto::kMaxFrameSize;  // 340
inline constexpr uint32_t kSendStartCredit = 4;
inline constexpr platform::Millis kTransferRateInterval{500};

enum class SendResult : uint8_t {
  kDone,       // every byte was queued (or the file was empty); the overall rate was shown
  kCancelled,  // "&Cancel"
  kFailed,     // a read failed halfway; the read error was shown
};

class FileSender {
 public:
  FileSender(SendPacketFunction send, platform::Clock& clock, platform::TimerFactory& timers,
             platform::UserDialogs& dialogs);
  ~FileSender();
  FileSender(const FileSender&) = delete;
  FileSender& operator=(const FileSender&) = delete;

  /// "S&end binary file": the open-file dialog. The chosen path, or nullopt when cancelled.
  static std::optional<std::string> ChooseFile(platform::UserDialogs& dialogs);

  /// Called when a label, the caption or the progress changed.
  void SetChanged(std::function<void()> changed) { changed_ = std::move(changed); }
  /// Called once per transfer when the window must close, with the result.
  void SetFinished(std::function<void(SendResult)> finished) { finished_ = std::move(finished); }

  /// Opens the file for reading; on failure shows the read error and returns false (no window).
  /// On success the transfer is running and the window is to be shown.
  bool Open(const std::string& path);
  /// The window is shown: sizes the file, starts Timer_TransferRate and sends the first chunks.
  void Shown();
  /// A TxDoneNotification while the transfer runs: one more credit.
  void OnTxDone();
  /// "&Cancel": stops reading and finishes with kCancelled.
  void Cancel();
  /// The window has closed, for whatever reason: the transfer stops, the file is closed.
  void Closed();

  /// The window's `Tag`: true while the transfer runs.
  bool Running() const { return running_; }

  const std::string& Caption() const { return caption_; }
  const std::string& RateLabel() const { return rate_label_; }
  const std::string& AmountLabel() const { return amount_label_; }
  const std::string& RemainingLabel() const { return remaining_label_; }
  const std::string& TotalLabel() const { return total_label_; }
  /// The progress bar runs from 0 to FileSize() (0 for an empty file) and stands at BytesDone().
  /// A view whose bar holds less than 64 bits scales both.
  uint64_t FileSize() const { return size_; }
  uint64_t BytesDone() const { return size_ - remaining_; }
  uint32_t Percent() const { return last_percent_; }

 private:
  void Step(uint32_t credits);
  bool SendChunk();
  void OnRateTimer();
  void Finish(SendResult result);
  uint64_t Seconds() const;
  void Changed();

  SendPacketFunction send_;
  platform::Clock& clock_;
  platform::UserDialogs& dialogs_;
  std::unique_ptr<platform::Timer> timer_;  // Timer_TransferRate
  std::function<void()> changed_;
  std::function<void(SendResult)> finished_;
  ChunkFile file_;
  bool running_ = false;
  bool finished_called_ = false;
  uint64_t size_ = 0;           // S
  uint64_t remaining_ = 0;      // R: bytes not yet read
  uint32_t credit_ = 0;         // C
  uint64_t queued_ = 0;         // B: bytes queued since the last rate update
  uint64_t start_seconds_ = 0;  // T0
  uint32_t last_percent_ = 0;
  std::array<uint8_t, kSendChunkSize> chunk_{};
  std::size_t pending_ = 0;  // bytes of a chunk read but not yet queued
  std::string caption_;
  std::string rate_label_;
  std::string amount_label_;
  std::string remaining_label_;
  std::string total_label_;
};

}  // namespace tarvo::vezazodir
