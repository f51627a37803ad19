#pragma once
// ByteMeter: counts the bytes of raw sink mode and tells the rate, from the first byte to the last.

#include <cstdint>
#include <optional>
#include <string>

#include "platform/clock.h"

namespace tarvo::sim {

class ByteMeter {
 public:
  void Add(uint64_t bytes, platform::Millis now);
  uint64_t bytes() const { return bytes_; }
  /// "sink: 102400 bytes in 8.890 s, 11518 bytes/s" (the rate needs two moments in time).
  std::string Report() const;

 private:
  uint64_t bytes_ = 0;
  std::optional<platform::Millis> first_;
  platform::Millis last_{0};
};

}  // namespace tarvo::sim
