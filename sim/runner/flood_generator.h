#pragma once
// FloodGenerator: N SPP_INCOMING_DATA indications for local port 1, made one by one as the line
// takes them, so a flood of any length needs no memory. Payload byte 3 onwards counts frames.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tarvo::sim {

class FloodGenerator {
 public:
  /// `payload_size`: 3 to 333 bytes per frame (3 bytes of header, the rest data).
  FloodGenerator(uint64_t frames, std::size_t payload_size);

  bool done() const { return made_ >= frames_; }
  uint64_t made() const { return made_; }
  uint64_t frames() const { return frames_; }
  /// Appends whole frames to `out` until it holds at least `target` bytes or the flood is over.
  void Fill(std::vector<uint8_t>& out, std::size_t target);

 private:
  uint64_t frames_;
  uint64_t made_ = 0;
  std::vector<uint8_t> payload_;
};

}  // namespace tarvo::sim
