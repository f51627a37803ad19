#pragma once
// Where the SPP file transfer joins the receive path: SPP link state 10 (sending) on each
// SPP_SEND_DATA confirm, 15 (receiving) on each SPP_INCOMING_DATA on port 1 and on every raw run,
// and a step on every poll so raw transmission keeps going between packets. They do nothing yet:
// the transfer dialogs fill them.

#include <cstdint>
#include <span>

namespace tarvo::smart {

class PanelApp;

void FileSendStep(PanelApp& app);
void FileReceiveStep(PanelApp& app, std::span<const uint8_t> data);
/// Runs on every poll before the dialog refreshes.
void AdvanceFileTransfer(PanelApp& app);

}  // namespace tarvo::smart
