#pragma once
// The speaker volume and microphone gain that the audio gateway and the headset share: levels 0 to
// 15, told to the other side as two decimal digits and shown in status lines as "tens units".

#include <cstdint>
#include <string>
#include <string_view>

namespace tarvo::smart {

inline constexpr uint8_t kMaxAudioLevel = 15;

/// A level from a remote gain report or command (0 to 99) as the panel keeps it: 0 to 15, so the
/// volume byte (level x 17) and the buttons' limits hold.
constexpr uint8_t ClampAudioLevel(int value) {
  return static_cast<uint8_t>(value < 0 ? 0 : value > kMaxAudioLevel ? kMaxAudioLevel : value);
}

/// `caption` followed by the tens and units digit of `level`: "TX: Set Volume to 08".
std::string LevelLine(std::string_view caption, uint8_t level);

}  // namespace tarvo::smart
