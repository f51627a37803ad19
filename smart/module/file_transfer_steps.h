#pragma once
// Where the SPP file transfer joins the receive path: SPP link state 10 (sending) on each
// SPP_SEND_DATA confirm, 15 (receiving) on each SPP_INCOMING_DATA on port 1 and on every raw run,
// and a step on every poll so raw transmission keeps going between packets. They act on the open
// transfer window's SppTransfer (PanelApp::transfer) and do nothing while none is open.

#include <cstdint>
#include <span>
#include <string_view>

#include "platform/clock.h"

namespace tarvo::smart {

class PanelApp;

/// An SPP_SEND_DATA confirm (PanelApp::ReceivedPacket) in state 10: the next chunk once the delay
/// has passed, or the same chunk again after a status other than 0.
void FileSendStep(PanelApp& app);
/// Received data in state 15, appended to the file. A write that fails stops the transfer with a
/// message naming the file and the reason; what was written before stays in the file.
void FileReceiveStep(PanelApp& app, std::span<const uint8_t> data);
/// Runs on every poll before the dialog refreshes: times, the next chunk when no confirm is awaited
/// (always in transparent mode) and the delay has passed, and the ends of a send (states 11, 12).
void AdvanceFileTransfer(PanelApp& app);
/// "Start" or "Continue": the rest of the file becomes the total and the first chunk goes out.
void BeginFileSend(PanelApp& app);

/// A raw chunk the line took nothing of for this long is given up with kRawNotSent
/// (data_senders.h).
inline constexpr platform::Millis kRawWriteStall{2000};
inline constexpr std::string_view kTransferReadFailed = "Failed to read file {}: {}";
inline constexpr std::string_view kTransferWriteFailed = "Failed to write file {}: {}";
inline constexpr std::string_view kSendWindowTitle = "SPP Send File";
inline constexpr std::string_view kReceiveWindowTitle = "Receive SPP File";

}  // namespace tarvo::smart
