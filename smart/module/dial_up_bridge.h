#pragma once
// RunDialUpBridge: joins a modem on the ModemPort to the SPP link a remote device opens on local
// port 2. Modem output is collected in a 2000-byte buffer and forwarded in pieces of at most 330
// bytes through a 340-byte outgoing buffer; a piece is sent again until the module confirms it.

namespace tarvo::smart {

class PanelApp;

void RunDialUpBridge(PanelApp& app);
/// The poll's part: reports a modem port that could not be opened (releasing the link), or
/// forwards modem output that waits.
void DialUpBridgeOnPoll(PanelApp& app);
/// The link on port 2 ended: closes the ModemPort (failures dropped) and stops the bridge.
void CloseBridge(PanelApp& app);

inline constexpr unsigned kBridgePiece = 330;
inline constexpr unsigned kModemBaud = 115200;

}  // namespace tarvo::smart
