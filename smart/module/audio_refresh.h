#pragma once
// The audio machines' part of every poll: the audio gateway rings the headset again every second
// while it waits for the button (state 13), the headset's LED blinks while it rings (21), and a
// gateway stored in pairing mode (40) ends pairing mode. Time comes from the PanelApp's clock;
// RING and the LED share one time stamp.

#include "platform/clock.h"

namespace tarvo::smart {

class PanelApp;

inline constexpr platform::Millis kRingInterval{1000};
inline constexpr platform::Millis kHeadsetBlinkInterval{500};

void RefreshAudio(PanelApp& app);

}  // namespace tarvo::smart
