#pragma once
// PacketLink: what the packet editor needs from the UART: whether the port is open, the one send
// operation, and the break pulse. UartPacketLink is the workbench's own; tests script a fake.

#include <cstdint>
#include <span>

#include "platform/clock.h"
#include "vezazodir/main/packet_channel.h"
#include "vezazodir/transport/uart_port.h"

namespace tarvo::vezazodir {

class PacketLink {
 public:
  virtual ~PacketLink() = default;
  virtual bool PortOpen() const = 0;
  /// Queues and logs the packet (SendPacket); false when it was refused (after its message).
  virtual bool SendPacket(std::span<const uint8_t> bytes) = 0;
  /// Break on, 30 ms, break off; nothing while the port is closed.
  virtual void GenerateBreak() = 0;
};

class UartPacketLink final : public PacketLink {
 public:
  UartPacketLink(UartPort& port, PacketChannel& channel, platform::Clock& clock)
      : port_(port), channel_(channel), clock_(clock) {}

  bool PortOpen() const override { return port_.UartIsOpen(); }
  bool SendPacket(std::span<const uint8_t> bytes) override { return channel_.SendPacket(bytes); }
  void GenerateBreak() override;

 private:
  UartPort& port_;
  PacketChannel& channel_;
  platform::Clock& clock_;
};

}  // namespace tarvo::vezazodir
