#pragma once
// The packet the poll assembles and the dispatcher reads: one instance, reused for every packet.

#include <array>
#include <cstdint>
#include <optional>
#include <span>

namespace tarvo::smart {

struct ReceivedPacket {
  /// Payload plus the closing byte.
  static constexpr std::size_t kAreaSize = 340;
  /// The longest payload the area holds with its closing byte; longer announcements are dropped.
  static constexpr std::size_t kMaxLength = kAreaSize - 1;

  bool complete = false;
  uint8_t hunt = 0;
  uint8_t type = 0;
  uint8_t opcode = 0;
  uint16_t length = 0;
  uint8_t checksum = 0;
  std::array<uint8_t, kAreaSize> payload{};
  uint8_t etx = 0;

  std::span<const uint8_t> Payload() const { return {payload.data(), length}; }
  bool IsConfirm() const { return type == 0x43; }
  bool IsIndication() const { return type == 0x69; }
  /// Payload byte `i`, or nullopt when the packet is too short to hold it.
  std::optional<uint8_t> P(std::size_t i) const {
    if (i >= length) return std::nullopt;
    return payload[i];
  }
  /// Payload byte `i`, 0 when absent: for status lines, which show what arrived.
  uint8_t Show(std::size_t i) const { return i < length ? payload[i] : 0; }
  /// The data of an SPP_INCOMING_DATA packet: the count at p[1..2] announces them from p[3]; only
  /// bytes that arrived are given.
  std::span<const uint8_t> SppData() const {
    if (length < 3) return {};
    const std::size_t announced = payload[1] + 256u * payload[2];
    return {payload.data() + 3, announced < length - 3u ? announced : length - 3u};
  }
};

}  // namespace tarvo::smart
