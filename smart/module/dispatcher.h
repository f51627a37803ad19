#pragma once
// DispatchPacket: acts on the packet the poll assembled (state, status line), logs it, runs the
// link machines and the setup machine, and clears the complete flag. HandleRawInput: takes a raw
// run of transparent mode. A packet shorter than the bytes a row reads changes nothing through the
// missing bytes; its status line shows them as 0.

namespace tarvo::smart {

class PanelApp;

void DispatchPacket(PanelApp& app);
void HandleRawInput(PanelApp& app);

/// Raw bytes a status line shows at most.
inline constexpr unsigned kRawLineWidth = 150;

}  // namespace tarvo::smart
