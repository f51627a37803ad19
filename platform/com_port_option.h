#pragma once
// The COM port control option (RFC 2217) in this project's terms: line settings to and from the
// option's commands and values. Shared by the client end (Rfc2217Line) and the server core.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "platform/serial_types.h"
#include "platform/telnet_codes.h"

namespace tarvo::platform::comport {

/// Appends IAC SB COM-PORT-OPTION command value IAC SE.
void AppendCommand(std::vector<uint8_t>& out, uint8_t command, std::span<const uint8_t> value);
void AppendCommand(std::vector<uint8_t>& out, uint8_t command, uint8_t value);
/// SET-BAUDRATE (or its answer, with kServerOffset) carrying `speed` in network byte order.
void AppendBaudRate(std::vector<uint8_t>& out, uint8_t command, uint32_t speed);
/// The speed in a SET-BAUDRATE value; nullopt unless it is exactly four bytes.
std::optional<uint32_t> ReadBaudRate(std::span<const uint8_t> value);

uint8_t ParityValue(Parity parity);
std::optional<Parity> ParityFromValue(uint8_t value);
uint8_t StopSizeValue(StopBits stop_bits);
/// nullopt for 1.5 stop bits (no such line here) and unknown values.
std::optional<StopBits> StopBitsFromValue(uint8_t value);
/// Hardware flow when either side of the handshake is asked for (Linux has one switch for both),
/// else XON/XOFF when asked for, else none.
Control FlowValue(const LineSettings& settings);

/// Every command that applies `settings`: speed, 8 data bits, parity, stop bits, flow control, DTR
/// and, unless the handshake drives it, RTS.
void AppendSettings(std::vector<uint8_t>& out, const LineSettings& settings);

}  // namespace tarvo::platform::comport
