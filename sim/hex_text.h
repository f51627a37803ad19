#pragma once
// Bytes as hex text and back, for control commands, scenarios and the frame trace.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tarvo::sim {

/// 0-15 for a hex digit of either case, -1 for any other character.
int HexDigitValue(char c);

/// Pairs of hex digits, optionally separated by blanks: "0A 20 00" or "0A2000". nullopt when a
/// character is not a hex digit or a pair is incomplete.
std::optional<std::vector<uint8_t>> ParseHexBytes(std::string_view text);

/// "0A 20 00"; after `limit` bytes " ..." ends the text.
std::string FormatHexBytes(std::span<const uint8_t> bytes, std::size_t limit = SIZE_MAX);

/// An unsigned number in decimal or with a 0x prefix in hex; nullopt when it does not parse or
/// exceeds `max`.
std::optional<uint32_t> ParseNumber(std::string_view text, uint32_t max = UINT32_MAX);

}  // namespace tarvo::sim
