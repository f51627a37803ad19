#include "proto/hex_text.h"

namespace tarvo::proto {

std::optional<std::vector<uint8_t>> ParseHexPairs(std::string_view text) {
  std::vector<uint8_t> bytes;
  int high = -1;
  for (char c : text) {
    if (c == ' ' || c == '\t') {
      if (high >= 0) return std::nullopt;  // a blank inside a pair
      continue;
    }
    const int value = HexDigitValue(c);
    if (value < 0) return std::nullopt;
    if (high < 0) {
      high = value;
    } else {
      bytes.push_back(static_cast<uint8_t>(high * 16 + value));
      high = -1;
    }
  }
  if (high >= 0) return std::nullopt;
  return bytes;
}

std::string FormatHexPairs(std::span<const uint8_t> bytes, std::size_t limit) {
  std::string text;
  const std::size_t shown = bytes.size() < limit ? bytes.size() : limit;
  text.reserve(shown * 3 + 4);
  for (std::size_t i = 0; i < shown; ++i) {
    if (i > 0) text.push_back(' ');
    AppendHexByte(text, bytes[i]);
  }
  if (shown < bytes.size()) text += " ...";
  return text;
}

std::string EscapeControlBytes(std::string_view text) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string shown;
  shown.reserve(text.size());
  for (const char ch : text) {
    const auto byte = static_cast<uint8_t>(ch);
    if (byte < 0x20 || (byte >= 0x7F && byte <= 0x9F)) {
      shown += "\\x";
      shown.push_back(kDigits[byte >> 4]);
      shown.push_back(kDigits[byte & 0xF]);
    } else {
      shown.push_back(ch);
    }
  }
  return shown;
}

}  // namespace tarvo::proto
