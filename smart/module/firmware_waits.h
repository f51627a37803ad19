#pragma once
// Older and newer firmware need time after record stores and before address and clock changes;
// versions 211 to 500 inclusive do not.

#include <cstdint>

#include "platform/clock.h"

namespace tarvo::smart {

inline constexpr platform::Millis kBreakPulse{100};
inline constexpr platform::Millis kStoreWait{800};
inline constexpr platform::Millis kRestartWait{3000};

constexpr bool FirmwareNeedsWaits(uint16_t version) {
  return version < 211 || version > 500;
}

}  // namespace tarvo::smart
