#pragma once
// What the panel core calls outward: the dialog's refresh after every poll, and the log file of
// sent and received packets. Both are optional; the core runs without them (tests, the CLI).

#include <cstdint>
#include <span>

namespace tarvo::smart {

struct ReceivedPacket;

class PanelView {
 public:
  virtual ~PanelView() = default;
  /// Mirrors the panel state into the controls; runs after every poll.
  virtual void RefreshPanel() = 0;
};

class PacketLog {
 public:
  virtual ~PacketLog() = default;
  virtual void LogSentPacket(uint8_t opcode, std::span<const uint8_t> payload) = 0;
  virtual void LogReceivedPacket(const ReceivedPacket& packet) = 0;
};

}  // namespace tarvo::smart
