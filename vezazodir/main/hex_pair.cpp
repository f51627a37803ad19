#include "vezazodir/main/hex_pair.h"

#include "proto/hex_digit.h"

namespace tarvo::vezazodir {

bool IsHexDigit(char c) {
  return proto::IsHexDigit(c);
}

std::optional<uint8_t> ParseHexPair(std::string_view text) {
  return proto::ParseHexByte(text);
}

std::string HexByte(uint8_t value) {
  std::string text;
  proto::AppendHexByte(text, value);
  return text;
}

}  // namespace tarvo::vezazodir
