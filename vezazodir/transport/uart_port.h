#pragma once
// UartPort: the workbench's only link to the module. While open, a reader thread drives the
// receive framer into the receive queue and a writer thread writes what the main thread queued.
// The threads tell the main thread about new items and finished writes through a poster callback
// (the Qt program turns it into a queued call, the CLI into a wake-up of its loop).

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "platform/clock.h"
#include "platform/serial_line.h"
#include "proto/receive_framer.h"
#include "vezazodir/transport/auto_reset_event.h"
#include "vezazodir/transport/line_options.h"
#include "vezazodir/transport/slot_queue.h"

namespace tarvo::vezazodir {

enum class Notification : uint16_t {
  kRxData = 0x401,    // RxDataNotification: receive items are ready
  kTxDone = 0x402,    // TxDoneNotification: a packet was written completely
  kPortLost = 0x403,  // the device went away; both threads have stopped reading and writing
};

/// Called from the reader or writer thread; must only hand the notification to the main thread.
using NotificationPoster = std::function<void(Notification)>;

class UartPort {
 public:
  UartPort(NotificationPoster poster, platform::Clock& clock);
  ~UartPort();
  UartPort(const UartPort&) = delete;
  UartPort& operator=(const UartPort&) = delete;

  /// Opens COM `port_number` (see the COM port mapping; it may map to a network port) with
  /// `speed` and LineOptions.
  bool UartOpen(uint8_t port_number, uint32_t speed, const LineOptions& line_options);
  /// Opens a port by name (the CLI, tests): a device path, a COM name or "rfc2217://HOST:PORT".
  bool UartOpenDevice(const std::string& path, uint32_t speed, const LineOptions& line_options);
  /// Closes the port if open; both threads have ended when it returns.
  void UartClose();
  bool UartIsOpen() const { return open_.load(std::memory_order_acquire); }
  /// Why the last open failed (device and reason), for callers that show more than success.
  const std::string& LastError() const { return last_error_; }

  /// Main thread: the device of this open went away (kPortLost was posted for it). The port stays
  /// open, with its threads stopped and the device closed, until UartClose; the next open clears
  /// it. A kPortLost that arrives after a close and a new open finds this false.
  bool Lost() const { return lost_.load(std::memory_order_acquire); }
  /// Main thread, after kPortLost: the device and the reason.
  std::string LostReason() const;
  /// Packets the writer wrote completely since the program started (for "so many were not
  /// written").
  uint64_t PacketsWritten() const { return written_.load(std::memory_order_acquire); }

  void UartSetBreak(bool on);
  void UartSetRts(bool on);

  /// Main thread: the queues. Use TakeReceived (not the queue's Take) so a reader waiting for room
  /// is woken, and CommitTransmit so the writer is woken.
  std::span<uint8_t> ReserveTransmit(std::size_t count) { return transmit_.Reserve(count); }
  void CommitTransmit();
  bool CanQueue(std::size_t count) const { return transmit_.CanReserve(count); }
  bool TransmitIdle() const { return transmit_.Idle(); }
  bool TakeReceived(QueueItem& item);
  /// Main thread, first thing when handling kRxData: later items post a new notification.
  void ResetRxNotification() { rx_posted_.exchange(false, std::memory_order_acq_rel); }

 private:
  class FramerSink : public proto::ReceiveItemSink {
   public:
    explicit FramerSink(UartPort& port) : port_(port) {}
    void DeliverItem(proto::ItemKind kind, std::span<const uint8_t> bytes) override;
    bool HasRoomForTwoItems() override { return port_.receive_.HasRoomForTwo(); }

   private:
    UartPort& port_;
  };

  void ReaderThread();
  void WriterThread();
  /// Reader or writer thread: a transfer found the device gone. Closes the device, which ends the
  /// other thread's transfer, and wakes both threads so they leave.
  void StopLost(const platform::SerialStatus& status);
  bool Running() const { return UartIsOpen() && !Lost(); }

  NotificationPoster poster_;
  platform::Clock& clock_;
  // Replaced only by an open, while neither thread runs; the threads and Close share it then.
  std::unique_ptr<platform::SerialLine> line_;
  std::atomic<bool> open_{false};
  std::atomic<bool> lost_{false};
  mutable std::mutex lost_mutex_;
  std::string lost_reason_;  // guarded by lost_mutex_
  std::atomic<uint64_t> written_{0};
  bool rts_by_program_ = false;
  uint32_t millis_per_byte_ = 1;
  std::string last_error_;

  ReceiveQueue receive_;
  TransmitQueue transmit_;
  FramerSink sink_{*this};
  proto::ReceiveFramer framer_{sink_};
  std::atomic<bool> rx_posted_{false};
  AutoResetEvent receive_room_;
  AutoResetEvent transmit_ready_;
  std::thread reader_;
  std::thread writer_;
};

}  // namespace tarvo::vezazodir
