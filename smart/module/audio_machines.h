#pragma once
// The audio gateway (local port 3) and headset (local port 4) machines with their AT exchange.
// The dispatcher runs each after every packet while its state is not 0, after the SPP link and
// the dial-up bridge and before the setup machine. They do nothing yet: the AT layer fills them.

namespace tarvo::smart {

class PanelApp;

void RunAudioGateway(PanelApp& app);
void RunHeadset(PanelApp& app);

}  // namespace tarvo::smart
