#include "vezazodir/main/hex_pair.h"

namespace tarvo::vezazodir {
namespace {

int DigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

bool IsHexDigit(char c) {
  return DigitValue(c) >= 0;
}

std::optional<uint8_t> ParseHexPair(std::string_view text) {
  if (text.size() < 2) return std::nullopt;
  const int high = DigitValue(text[0]);
  const int low = DigitValue(text[1]);
  if (high < 0 || low < 0) return std::nullopt;
  return static_cast<uint8_t>(high * 16 + low);
}

std::string HexByte(uint8_t value) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  return {kDigits[value >> 4], kDigits[value & 0x0F]};
}

}  // namespace tarvo::vezazodir
