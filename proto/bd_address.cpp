#include "proto/bd_address.h"

#include <fmt/format.h>

#include "proto/hex_digit.h"

namespace tarvo::proto {

std::optional<BdAddress> ParseBdAddress(std::string_view text) {
  if (text.size() != 17) return std::nullopt;
  BdAddress address{};
  for (std::size_t group = 0; group < 6; ++group) {
    const std::size_t at = group * 3;
    if (group < 5 && text[at + 2] != ':') return std::nullopt;
    const std::optional<uint8_t> byte = ParseHexByte(text.substr(at, 2));
    if (!byte) return std::nullopt;
    address[5 - group] = *byte;
  }
  return address;
}

std::string FormatBdAddress(const BdAddress& a) {
  return fmt::format("{:02X}:{:02X}:{:02X}:{:02X}:{:02X}:{:02X}", a[5], a[4], a[3], a[2], a[1],
                     a[0]);
}

BdAddress ReadBdAddress(std::span<const uint8_t> bytes) {
  BdAddress address{};
  for (std::size_t i = 0; i < address.size() && i < bytes.size(); ++i) address[i] = bytes[i];
  return address;
}

}  // namespace tarvo::proto
