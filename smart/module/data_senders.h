#pragma once
// The senders beside the builders: SPP data (framed, or raw in transparent mode), NVS blocks and
// the single auto-baud start byte.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace tarvo::smart {

class PanelApp;

/// SPP data on local port `port`. In transparent mode the bytes go raw: the caller's bytes while
/// the SPP link is up (state 5), else the file transfer's current chunk. Raw bytes the port does
/// not take are retried a few times and then reported as a status line.
bool SendSppData(PanelApp& app, uint8_t port, std::span<const uint8_t> data);
/// WRITE_NVS: `data` (at most 255 bytes) at NVS address `address`; never logged.
bool SendNvsWrite(PanelApp& app, uint16_t address, std::span<const uint8_t> data);
/// The byte 0x01, unframed, from which a module in initialisation mode measures the speed.
bool SendStartByte(PanelApp& app);

/// Attempts at a raw chunk that the port takes nothing of before it is given up.
inline constexpr int kRawWriteAttempts = 5;
/// The status line of a raw chunk given up: bytes taken, chunk size.
inline constexpr std::string_view kRawNotSent =
    "*** Raw data not sent, the port took {} of {} bytes ***";

}  // namespace tarvo::smart
