#include "sim/runner/flood_generator.h"

#include <algorithm>

#include "proto/frame.h"
#include "proto/opcodes.h"

namespace tarvo::sim {

FloodGenerator::FloodGenerator(uint64_t frames, std::size_t payload_size) : frames_(frames) {
  payload_size = std::clamp<std::size_t>(payload_size, 3, proto::kMaxPayload);
  payload_.assign(payload_size, 0);
  payload_[0] = 1;  // local port
  payload_[1] = static_cast<uint8_t>((payload_size - 3) & 0xFF);
  payload_[2] = static_cast<uint8_t>((payload_size - 3) >> 8);
}

void FloodGenerator::Fill(std::vector<uint8_t>& out, std::size_t target) {
  while (out.size() < target && !done()) {
    std::fill(payload_.begin() + 3, payload_.end(), static_cast<uint8_t>(made_));
    const std::size_t at = out.size();
    out.resize(at + payload_.size() + proto::kFrameOverhead);
    proto::BuildFrame(static_cast<uint8_t>(proto::PacketType::kIndication),
                      +proto::Opcode::SPP_INCOMING_DATA, payload_,
                      std::span<uint8_t>(out).subspan(at));
    ++made_;
  }
}

}  // namespace tarvo::sim
