#pragma once
// Hex digits one at a time: every place that shows or reads bytes as text builds on these, so the
// digit set and its case live in one place.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tarvo::proto {

/// Upper-case digits: the programs show bytes only this way.
inline constexpr char kHexDigits[] = "0123456789ABCDEF";

/// 0-15 for a hex digit of either case, -1 for anything else.
constexpr int HexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

constexpr bool IsHexDigit(char c) {
  return HexDigitValue(c) >= 0;
}

/// The upper-case digit of the low four bits of `value`.
constexpr char HexDigitChar(unsigned value) {
  return kHexDigits[value & 0xF];
}

/// The byte the first two characters of `text` spell; nullopt when there are fewer than two or
/// either is not a hex digit.
constexpr std::optional<uint8_t> ParseHexByte(std::string_view text) {
  if (text.size() < 2) return std::nullopt;
  const int high = HexDigitValue(text[0]);
  const int low = HexDigitValue(text[1]);
  if (high < 0 || low < 0) return std::nullopt;
  return static_cast<uint8_t>(high * 16 + low);
}

/// Appends the lowest `digits` hex digits of `value`, most significant first ("0A", "01F0").
inline void AppendHexDigits(std::string& out, uint32_t value, int digits) {
  for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4) {
    out.push_back(HexDigitChar(value >> shift));
  }
}

/// Appends one byte as two upper-case digits.
inline void AppendHexByte(std::string& out, uint8_t byte) {
  out.push_back(HexDigitChar(byte >> 4u));
  out.push_back(HexDigitChar(byte));
}

}  // namespace tarvo::proto
