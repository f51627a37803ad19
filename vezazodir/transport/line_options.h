#pragma once
// LineOptions: how the configuration form and the command line ask UartOpen to set up the line
// besides its speed, as typed values all the way down to the termios settings.

#include <cstdint>

#include "platform/serial_device.h"
#include "platform/serial_types.h"

namespace tarvo::vezazodir {

enum class RtsMode : uint8_t {
  kLowLevelDriver = 0,   // the serial driver handshakes RTS from its input buffer
  kHighLevelDriver = 1,  // RTS asserted; the reader drops it while the receive queue is full
  kManual = 2,           // RTS asserted and left so
};

struct LineOptions {
  platform::Parity parity = platform::Parity::kNone;
  platform::StopBits stop_bits = platform::StopBits::kOne;
  bool cts_flow = false;
  RtsMode rts_mode = RtsMode::kLowLevelDriver;

  bool operator==(const LineOptions&) const = default;
};

/// The termios settings UartOpen applies for a speed and LineOptions: 8 data bits, DTR on, no
/// XON/XOFF, RTS in hardware handshake in the low-level driver mode and asserted otherwise.
platform::LineSettings LineSettingsFor(uint32_t speed, const LineOptions& options);

/// Milliseconds a byte may take on the line, for read and write deadlines: 9600 / speed + 1.
uint32_t MillisPerByte(uint32_t speed);

}  // namespace tarvo::vezazodir
