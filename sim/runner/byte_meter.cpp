#include "sim/runner/byte_meter.h"

#include <fmt/format.h>

namespace tarvo::sim {

void ByteMeter::Add(uint64_t bytes, platform::Millis now) {
  if (bytes == 0) return;
  if (!first_) first_ = now;
  bytes_ += bytes;
  last_ = now;
}

std::string ByteMeter::Report() const {
  const double seconds = first_ ? static_cast<double>((last_ - *first_).count()) / 1000.0 : 0.0;
  if (seconds <= 0.0) return fmt::format("sink: {} bytes in 0.000 s", bytes_);
  return fmt::format("sink: {} bytes in {:.3f} s, {:.0f} bytes/s", bytes_, seconds,
                     static_cast<double>(bytes_) / seconds);
}

}  // namespace tarvo::sim
