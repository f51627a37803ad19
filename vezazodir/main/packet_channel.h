#pragma once
// PacketChannel: the main window's side of the UART. Every packet of the workbench leaves through
// SendPacket; every received item comes in through DrainReceived, goes to the traffic log, and
// each confirm goes on to whoever subscribed to its opcode (the patch download, the EEPROM viewer).

#include <cstdint>
#include <functional>
#include <span>
#include <string_view>

#include "platform/user_dialogs.h"
#include "proto/opcode_table.h"
#include "vezazodir/main/traffic_log.h"
#include "vezazodir/transport/uart_port.h"

namespace tarvo::vezazodir {

/// The start of the message that tells of a lost port; the device and the reason follow.
inline constexpr std::string_view kPortLostMessage = "UART closed: ";

class PacketChannel {
 public:
  PacketChannel(UartPort& port, TrafficLog& log, platform::UserDialogs& dialogs)
      : port_(port), log_(log), dialogs_(dialogs) {}

  /// Queues a packet of at most 340 bytes (whether or not the port is open) and logs it.
  /// A full queue or a longer packet shows "Could not allocate packet" and returns false.
  bool SendPacket(std::span<const uint8_t> bytes);

  /// Handles RxDataNotification: every item ready goes to the log, and each confirm's payload to
  /// the subscriber of its opcode.
  ///
  /// A message box shown during a drain (a log file that cannot be written, a tool's verdict) runs
  /// a nested event loop, which may call this again. The nested call only leaves word to drain
  /// again once the outer one is through its item, so two drains never run over the same queue
  /// slot and items stay in order.
  void DrainReceived();

  using ConfirmHandler = std::function<void(std::span<const uint8_t> payload)>;
  /// Confirms of `opcode` go to `handler` from now on (an empty handler ends the subscription).
  void SubscribeConfirm(proto::Opcode opcode, ConfirmHandler handler) {
    confirms_.Set(opcode, std::move(handler));
  }

  /// Handles the port's kPortLost: what arrived before the loss goes to the log, then the port
  /// closes. False, and nothing done, for word about an earlier open (closed or reopened since),
  /// and while a drain runs: the loss is then handled by `on_lost_after_drain` once it is through.
  bool ClosePortLost();
  void OnLostAfterDrain(std::function<void()> handler) {
    on_lost_after_drain_ = std::move(handler);
  }
  /// After ClosePortLost: tells the user, once, which device went away and why.
  void ReportPortLost();

  /// Packets SendPacket queued and logged since the program started; compare with the port's
  /// PacketsWritten to see how many went nowhere.
  uint64_t PacketsQueued() const { return queued_; }

 private:
  void DrainOnce();

  UartPort& port_;
  TrafficLog& log_;
  platform::UserDialogs& dialogs_;
  proto::OpcodeTable<ConfirmHandler> confirms_;
  bool draining_ = false;
  bool drain_again_ = false;
  bool lost_after_drain_ = false;
  std::function<void()> on_lost_after_drain_;
  uint64_t queued_ = 0;
};

}  // namespace tarvo::vezazodir
