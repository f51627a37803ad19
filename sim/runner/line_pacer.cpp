#include "sim/runner/line_pacer.h"

#include <algorithm>
#include <limits>

namespace tarvo::sim {

LinePacer::LinePacer(uint32_t bits_per_second, platform::Millis now)
    : bps_(bits_per_second), last_(now) {
  // A burst of 16 ms worth of bytes, and never less than 16 bytes.
  const uint64_t burst_bytes = std::max<uint64_t>(16, uint64_t{bps_} * 16 / kUnitsPerByte);
  cap_units_ = burst_bytes * kUnitsPerByte;
}

void LinePacer::Refill(platform::Millis now) {
  if (now <= last_) return;
  const auto elapsed = static_cast<uint64_t>((now - last_).count());
  last_ = now;
  units_ = std::min(cap_units_, units_ + elapsed * bps_);
}

std::size_t LinePacer::Allowance(platform::Millis now) {
  if (bps_ == 0) return std::numeric_limits<std::size_t>::max();
  Refill(now);
  return static_cast<std::size_t>(units_ / kUnitsPerByte);
}

void LinePacer::Consume(std::size_t bytes) {
  if (bps_ == 0) return;
  const uint64_t used = uint64_t{bytes} * kUnitsPerByte;
  units_ = used >= units_ ? 0 : units_ - used;
}

platform::Millis LinePacer::WaitForByte(platform::Millis now) {
  if (bps_ == 0) return platform::Millis{0};
  Refill(now);
  if (units_ >= kUnitsPerByte) return platform::Millis{0};
  const uint64_t missing = kUnitsPerByte - units_;
  return platform::Millis{static_cast<int64_t>((missing + bps_ - 1) / bps_)};
}

}  // namespace tarvo::sim
