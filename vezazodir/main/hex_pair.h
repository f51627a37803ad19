#pragma once
// Bytes as the editor grid and the command directory file write them: two hex digits per byte.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tarvo::vezazodir {

/// The value of the first two characters of `text` read as hex digits (0-9, A-F, a-f); nullopt
/// when `text` is shorter than two characters or either of them is not a hex digit.
std::optional<uint8_t> ParseHexPair(std::string_view text);

bool IsHexDigit(char c);

/// Two upper-case hex digits ("0A").
std::string HexByte(uint8_t value);

}  // namespace tarvo::vezazodir
