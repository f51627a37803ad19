#include "sim/model/bd_address.h"

#include <fmt/format.h>

#include "sim/model/number_text.h"

namespace tarvo::sim {

std::optional<BdAddress> ParseBdAddress(std::string_view text) {
  if (text.size() != 17) return std::nullopt;
  BdAddress address{};
  for (std::size_t group = 0; group < 6; ++group) {
    const std::size_t at = group * 3;
    if (group < 5 && text[at + 2] != ':') return std::nullopt;
    const int high = proto::HexDigitValue(text[at]);
    const int low = proto::HexDigitValue(text[at + 1]);
    if (high < 0 || low < 0) return std::nullopt;
    address[5 - group] = static_cast<uint8_t>(high * 16 + low);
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

}  // namespace tarvo::sim
