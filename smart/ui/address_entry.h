#pragma once
// The "BDADDR:" edit's text as "Set BDAddr" reads it: exactly 12 characters, pairs of hex digits,
// the first pair the most significant byte.

#include <optional>
#include <string_view>

#include "proto/bd_address.h"

namespace tarvo::smart {

inline constexpr std::size_t kAddressEntryLength = 12;

enum class AddressEntryError : uint8_t {
  kNone,
  kLength,       // not 12 characters: the button ignores the edit (its own 17-character text too)
  kNotHexDigit,  // a character outside 0-9, A-F, a-f
};

struct AddressEntry {
  AddressEntryError error = AddressEntryError::kNone;
  proto::BdAddress address{};  // least significant first
};

AddressEntry ParseAddressEntry(std::string_view text);

/// An address as 12 hex digits, most significant first: what the edit takes to set it again.
std::string AddressEntryText(const proto::BdAddress& address);

inline constexpr std::string_view kAddressNotHex =
    "The address must be 12 hexadecimal digits (0-9, A-F).";

}  // namespace tarvo::smart
