#pragma once
// LineOptions: the one byte the configuration form builds and UartOpen takes.
//   bits 0-1 parity (0 none, 1 odd, 2 even), bits 2-3 stop bits (2 = two, anything else one),
//   bit 4 CTS output flow control, bits 5-6 RTS mode (0 low-level driver, 1 high-level driver,
//   2 manual).

#include <cstdint>

#include "platform/serial_device.h"

namespace tarvo::vezazodir {

enum class RtsMode : uint8_t {
  kLowLevelDriver = 0,   // the serial driver handshakes RTS from its input buffer
  kHighLevelDriver = 1,  // RTS asserted; the reader drops it while the receive queue is full
  kManual = 2,           // RTS asserted and left so
};

struct LineOptionFields {
  uint8_t parity = 0;  // 0 none, 1 odd, 2 even
  uint8_t stop_bits = 1;
  bool cts_flow = false;
  RtsMode rts_mode = RtsMode::kLowLevelDriver;
};

uint8_t MakeLineOptions(const LineOptionFields& fields);
LineOptionFields SplitLineOptions(uint8_t options);

/// The termios settings UartOpen applies for a speed and a LineOptions byte: 8 data bits, DTR on,
/// no XON/XOFF, RTS in hardware handshake in the low-level driver mode and asserted otherwise.
platform::LineSettings LineSettingsFor(uint32_t speed, uint8_t options);

/// Milliseconds a byte may take on the line, for read and write deadlines: 9600 / speed + 1.
uint32_t MillisPerByte(uint32_t speed);

}  // namespace tarvo::vezazodir
