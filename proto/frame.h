#pragma once
// The packet frame both programs and the simulator speak on the UART:
//   02 | type | opcode | length lo | length hi | checksum | payload (length bytes) | 03
// The checksum covers type, opcode and the two length bytes; nothing covers the payload.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace tarvo::proto {

inline constexpr uint8_t kStartByte = 0x02;
inline constexpr uint8_t kEndByte = 0x03;
inline constexpr std::size_t kHeaderSize = 6;
inline constexpr std::size_t kFrameOverhead = 7;  // header and end byte
/// Largest frame either tool builds, queues, edits or stores.
inline constexpr std::size_t kMaxFrameSize = 340;
/// Largest payload of a received frame (and of a frame that fits kMaxFrameSize).
inline constexpr std::size_t kMaxPayload = kMaxFrameSize - kFrameOverhead;  // 333

/// Packet type bytes (ASCII letters).
enum class PacketType : uint8_t {
  kRequest = 0x52,     // 'R'
  kConfirm = 0x43,     // 'C'
  kIndication = 0x69,  // 'i'
  kResponse = 0x72,    // 'r'
};

/// (type + opcode + length low + length high) mod 256.
constexpr uint8_t FrameChecksum(uint8_t type, uint8_t opcode, uint16_t length) {
  return static_cast<uint8_t>(type + opcode + (length & 0xFF) + (length >> 8));
}

/// Writes a whole frame into `out`. Returns its size, or 0 when it does not fit into `out`.
std::size_t BuildFrame(uint8_t type, uint8_t opcode, std::span<const uint8_t> payload,
                       std::span<uint8_t> out);

/// A whole frame in a new vector (for code off the packet paths: tests, the simulator, the CLI).
std::vector<uint8_t> MakeFrame(uint8_t type, uint8_t opcode, std::span<const uint8_t> payload);
std::vector<uint8_t> MakeFrame(PacketType type, uint8_t opcode, std::span<const uint8_t> payload);

/// A view of a frame's fields; the payload points into the bytes that were parsed.
struct FrameView {
  uint8_t type = 0;
  uint8_t opcode = 0;
  std::span<const uint8_t> payload;
};

/// Returns the fields when `bytes` is exactly one frame with a correct checksum and end byte
/// (any type letter, any length that the bytes hold).
std::optional<FrameView> ParseFrame(std::span<const uint8_t> bytes);

}  // namespace tarvo::proto
