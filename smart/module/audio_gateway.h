#pragma once
// RunAudioGateway: the panel as a headset's audio gateway on local port 3 (link record 2).
// A pairing run (states 1 to 7) finds the headset's service, opens the link once and releases
// it; a call (10 to 16 from "YES", 20 to 24 from the headset's own link) rings the headset and
// opens the audio link when its button is pressed; 30 to 33 hang up on the next press. The
// dispatcher runs it after every packet while the state is not 0.

namespace tarvo::smart {

class PanelApp;

void RunAudioGateway(PanelApp& app);

}  // namespace tarvo::smart
