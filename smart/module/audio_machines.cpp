#include "smart/module/audio_machines.h"

namespace tarvo::smart {

void RunAudioGateway(PanelApp&) {}

void RunHeadset(PanelApp&) {}

}  // namespace tarvo::smart
