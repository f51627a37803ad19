#include "smart/ui/address_entry.h"

#include <fmt/format.h>

namespace tarvo::smart {
namespace {

int DigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

AddressEntry ParseAddressEntry(std::string_view text) {
  AddressEntry entry;
  if (text.size() != kAddressEntryLength) {
    entry.error = AddressEntryError::kLength;
    return entry;
  }
  for (std::size_t pair = 0; pair < 6; ++pair) {
    const int high = DigitValue(text[2 * pair]);
    const int low = DigitValue(text[2 * pair + 1]);
    // Letters past F would give digit values above 15 and a byte that is not what was typed.
    if (high < 0 || low < 0) {
      entry.error = AddressEntryError::kNotHexDigit;
      return entry;
    }
    entry.address[5 - pair] = static_cast<uint8_t>(high * 16 + low);
  }
  return entry;
}

std::string AddressEntryText(const proto::BdAddress& a) {
  return fmt::format("{:02x}{:02x}{:02x}{:02x}{:02x}{:02x}", a[5], a[4], a[3], a[2], a[1], a[0]);
}

}  // namespace tarvo::smart
