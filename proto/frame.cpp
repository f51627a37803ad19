#include "proto/frame.h"

#include <algorithm>

namespace tarvo::proto {

std::size_t BuildFrame(uint8_t type, uint8_t opcode, std::span<const uint8_t> payload,
                       std::span<uint8_t> out) {
  if (payload.size() > 0xFFFF || out.size() < payload.size() + kFrameOverhead) return 0;
  const auto length = static_cast<uint16_t>(payload.size());
  out[0] = kStartByte;
  out[1] = type;
  out[2] = opcode;
  out[3] = static_cast<uint8_t>(length & 0xFF);
  out[4] = static_cast<uint8_t>(length >> 8);
  out[5] = FrameChecksum(type, opcode, length);
  std::copy(payload.begin(), payload.end(), out.begin() + kHeaderSize);
  out[kHeaderSize + payload.size()] = kEndByte;
  return payload.size() + kFrameOverhead;
}

std::vector<uint8_t> MakeFrame(uint8_t type, uint8_t opcode, std::span<const uint8_t> payload) {
  std::vector<uint8_t> frame(payload.size() + kFrameOverhead);
  frame.resize(BuildFrame(type, opcode, payload, frame));
  return frame;
}

std::vector<uint8_t> MakeFrame(PacketType type, uint8_t opcode, std::span<const uint8_t> payload) {
  return MakeFrame(static_cast<uint8_t>(type), opcode, payload);
}

std::optional<FrameView> ParseFrame(std::span<const uint8_t> bytes) {
  if (bytes.size() < kFrameOverhead || bytes[0] != kStartByte) return std::nullopt;
  const uint16_t length = static_cast<uint16_t>(bytes[3] | (bytes[4] << 8));
  if (bytes.size() != length + kFrameOverhead) return std::nullopt;
  if (bytes[5] != FrameChecksum(bytes[1], bytes[2], length)) return std::nullopt;
  if (bytes.back() != kEndByte) return std::nullopt;
  return FrameView{bytes[1], bytes[2], bytes.subspan(kHeaderSize, length)};
}

}  // namespace tarvo::proto
