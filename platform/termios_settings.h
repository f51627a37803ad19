#pragma once
// One helper per line setting, each changing only its own flags of a termios record, so the rules
// are checked without a device and SerialDevice::Configure reads as a list.

#include <termios.h>

#include "platform/serial_device.h"

namespace tarvo::platform {

/// Raw bytes both ways (the cfmakeraw flags), 8 data bits, receiver on, modem status lines
/// ignored, reads that wait for one byte. A received break is counted by the driver instead of
/// being read as a NUL byte, and a byte with a parity error is read as NUL (INPCK without PARMRK).
void ApplyRawMode(termios& settings);

/// PARENB/PARODD/CMSPAR; input parity checking (INPCK) for every mode but none.
void ApplyParity(termios& settings, Parity parity);

/// CSTOPB for two stop bits.
void ApplyStopBits(termios& settings, StopBits stop_bits);

/// CRTSCTS when either direction of hardware flow control is asked for: Linux has one switch for
/// the RTS input handshake and CTS output flow control together.
void ApplyHardwareFlow(termios& settings, bool cts_output_flow, bool rts_handshake);

/// XON/XOFF both ways with DC1/DC3; any other byte does not restart output (no IXANY).
void ApplySoftwareFlow(termios& settings, bool on);

}  // namespace tarvo::platform
