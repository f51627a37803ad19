#pragma once
// Numbers in control commands and scenarios. Hex byte text is proto/hex_text.h.

#include <cstdint>
#include <optional>
#include <string_view>

#include "proto/hex_text.h"

namespace tarvo::sim {

/// An unsigned number in decimal or with a 0x prefix in hex; nullopt when it does not parse or
/// exceeds `max`.
std::optional<uint32_t> ParseNumber(std::string_view text, uint32_t max = UINT32_MAX);

}  // namespace tarvo::sim
