#pragma once
// What one end of a telnet connection writes: data with IAC (0xFF) doubled, and subnegotiations.

#include <cstdint>
#include <span>
#include <vector>

namespace tarvo::platform::telnet {

/// Appends `bytes` with every 0xFF doubled.
void AppendEscaped(std::vector<uint8_t>& out, std::span<const uint8_t> bytes);

/// Appends IAC SB option payload IAC SE, with 0xFF in the payload doubled.
void AppendSubnegotiation(std::vector<uint8_t>& out, uint8_t option,
                          std::span<const uint8_t> payload);

}  // namespace tarvo::platform::telnet
