#pragma once
// Hex text typed or piped by the user: pairs of hex digits, either case, with spaces (or tabs)
// allowed between pairs but not inside one. Anything else is refused.

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace tarvo::cli {

std::optional<std::vector<uint8_t>> ParseHexInput(std::string_view text);

/// Upper-case hex pairs separated by single spaces ("02 52 26").
std::string FormatHexPairs(const std::vector<uint8_t>& bytes);

}  // namespace tarvo::cli
