#pragma once
// What the traffic log needs from the definition files: a decoded line for a packet, or nothing
// when the packet cannot be decoded (then the log shows the raw bytes).

#include <cstdint>
#include <span>
#include <string>

namespace tarvo::vezazodir {

class PacketInterpreter {
 public:
  virtual ~PacketInterpreter() = default;
  /// Decodes `packet` over the command definitions (`sent`) or the event definitions (received)
  /// into `line`, replacing what it held. False when it cannot; `line` is then unspecified.
  virtual bool InterpretPacket(std::span<const uint8_t> packet, bool sent, std::string& line) = 0;
};

}  // namespace tarvo::vezazodir
