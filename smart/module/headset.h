#pragma once
// RunHeadset: the panel as a headset on local port 4 (link record 3). "Hook on/off" connects to
// the stored gateway (states 1 to 7: service search, link, SDAP released, the button pressed);
// a link the gateway opens starts at 15. Either way the headset reports its microphone gain and
// speaker volume (15, 17) and rests in 20 while connected; RING makes it ring (21) until the
// button is pressed (22). A send the gateway refuses (status 0x1E) is tried again three times.
// The dispatcher runs it after every packet while the state is not 0.

#include <cstdint>

namespace tarvo::smart {

class PanelApp;

void RunHeadset(PanelApp& app);

/// Resends after status 0x1E before the headset gives up and releases its link.
inline constexpr uint8_t kHeadsetRetries = 3;

}  // namespace tarvo::smart
