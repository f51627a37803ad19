#pragma once
// A Bluetooth device address as it travels in payloads: six bytes, least significant first. As
// text it is six two-digit hex groups separated by colons, most significant first.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace tarvo::sim {

using BdAddress = std::array<uint8_t, 6>;

/// "00:1A:7D:DA:71:13" (either case) to bytes; nullopt for anything else.
std::optional<BdAddress> ParseBdAddress(std::string_view text);
/// Upper-case text, most significant byte first.
std::string FormatBdAddress(const BdAddress& address);
/// The first six bytes of `bytes`, which must hold at least six.
BdAddress ReadBdAddress(std::span<const uint8_t> bytes);

}  // namespace tarvo::sim
