#pragma once
// LinePacer: lets bytes pass no faster than a UART at a given speed would carry them (8 data bits,
// no parity, 1 stop bit: ten bit times per byte). A short burst may build up while the line is
// idle, as a UART's FIFO would allow.

#include <cstddef>
#include <cstdint>

#include "platform/clock.h"

namespace tarvo::sim {

class LinePacer {
 public:
  /// 0 bits per second: no limit.
  LinePacer(uint32_t bits_per_second, platform::Millis now);

  bool limited() const { return bps_ != 0; }
  /// How many bytes may pass at `now`.
  std::size_t Allowance(platform::Millis now);
  void Consume(std::size_t bytes);
  /// How long from `now` until at least one more byte may pass (0 when one may pass now).
  platform::Millis WaitForByte(platform::Millis now);

 private:
  void Refill(platform::Millis now);

  static constexpr uint64_t kUnitsPerByte = 10 * 1000;  // ten bits, in bit-milliseconds
  uint32_t bps_;
  uint64_t units_ = 0;
  uint64_t cap_units_ = 0;
  platform::Millis last_;
};

}  // namespace tarvo::sim
