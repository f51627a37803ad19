#pragma once
// PacketChannel: the main window's side of the UART. Every packet of the workbench leaves through
// SendPacket; every received item comes in through DrainReceived, goes to the traffic log, and
// confirms the tools wait for go on to them.

#include <cstdint>
#include <functional>
#include <span>
#include <string_view>

#include "platform/user_dialogs.h"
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

  /// Handles RxDataNotification: every item ready goes to the log, and to a tool when it is a
  /// confirm of WRITE_ROM_PATCH (its status byte) or READ_NVS (its payload).
  void DrainReceived();

  /// Handles the port's kPortLost: what arrived before the loss goes to the log, then the port
  /// closes. False, and nothing done, for word about an earlier open (closed or reopened since).
  bool ClosePortLost();
  /// After ClosePortLost: tells the user, once, which device went away and why.
  void ReportPortLost();

  /// Packets SendPacket queued and logged since the program started; compare with the port's
  /// PacketsWritten to see how many went nowhere.
  uint64_t PacketsQueued() const { return queued_; }

  void SetPatchConfirmHandler(std::function<void(uint8_t status)> handler) {
    patch_confirm_ = std::move(handler);
  }
  void SetNvsConfirmHandler(std::function<void(std::span<const uint8_t> payload)> handler) {
    nvs_confirm_ = std::move(handler);
  }

 private:
  UartPort& port_;
  TrafficLog& log_;
  platform::UserDialogs& dialogs_;
  uint64_t queued_ = 0;
  std::function<void(uint8_t)> patch_confirm_;
  std::function<void(std::span<const uint8_t>)> nvs_confirm_;
};

}  // namespace tarvo::vezazodir
