#pragma once
// Bytes as hex text, the way users type and read them: pairs of hex digits, either case, with
// spaces or tabs allowed between pairs but not inside one; shown as upper-case pairs separated by
// single spaces ("02 52 26").

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "proto/hex_digit.h"

namespace tarvo::proto {

/// The bytes of `text`, or nullopt when it is anything but hex pairs with blanks between them.
std::optional<std::vector<uint8_t>> ParseHexPairs(std::string_view text);

/// Upper-case pairs separated by single spaces; past `limit` bytes the text ends in " ...".
std::string FormatHexPairs(std::span<const uint8_t> bytes, std::size_t limit = SIZE_MAX);

/// Text from a file, one character per byte, made safe to show on a terminal or in a window: every
/// control byte (00-1F, 7F and the 8-bit controls 80-9F) becomes "\x" and two upper-case hex
/// digits, so a hostile file can neither clear the screen nor begin a line of its own.
std::string EscapeControlBytes(std::string_view text);

}  // namespace tarvo::proto
