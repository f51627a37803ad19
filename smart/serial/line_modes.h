#pragma once
// The control panel's line setting choices and how they become platform line settings.
// The numeric value of each member is its position, as the panel's configuration stores them.

#include <cstdint>

#include "platform/serial_types.h"

namespace tarvo::smart {

enum class ParityMode : uint8_t { Even, Mark, None, Odd, Space };
enum class StopBitsMode : uint8_t { One, OneAndHalf, Two };
enum class FlowMode : uint8_t { None, CtsRts, CtsDtr, DsrRts, DsrDtr, XonXoff };

struct PortSettings {
  uint32_t baud = 115200;
  ParityMode parity = ParityMode::None;
  uint8_t data_bits = 8;
  StopBitsMode stop_bits = StopBitsMode::One;
  FlowMode flow = FlowMode::CtsRts;
};

/// The line settings for `settings`, or the errno (EINVAL) when Linux cannot run the line so:
/// data bits other than 8 and 1.5 stop bits have no termios setting the platform layer offers.
/// Linux has no DSR output flow and no DTR handshake: the DSR and DTR modes keep only the RTS/CTS
/// part they share with the others (CRTSCTS), and DTR stays asserted.
int ToLineSettings(const PortSettings& settings, platform::LineSettings& out);

}  // namespace tarvo::smart
