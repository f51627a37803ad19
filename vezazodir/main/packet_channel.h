#pragma once
// PacketChannel: the main window's side of the UART. Every packet of the workbench leaves through
// SendPacket; every received item comes in through DrainReceived, goes to the traffic log, and
// confirms the tools wait for go on to them.

#include <cstdint>
#include <functional>
#include <span>

#include "platform/user_dialogs.h"
#include "vezazodir/main/traffic_log.h"
#include "vezazodir/transport/uart_port.h"

namespace tarvo::vezazodir {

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
  std::function<void(uint8_t)> patch_confirm_;
  std::function<void(std::span<const uint8_t>)> nvs_confirm_;
};

}  // namespace tarvo::vezazodir
