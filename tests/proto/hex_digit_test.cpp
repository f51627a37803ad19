#include "proto/hex_digit.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace tarvo::proto {
namespace {

struct ByteCase {
  std::string_view text;
  std::optional<uint8_t> byte;
};

TEST(HexDigitTest, ParsesTheFirstTwoCharactersOnly) {
  const ByteCase cases[] = {
      {"00", 0x00},         {"0a", 0x0A},         {"A0", 0xA0},         {"fF", 0xFF},
      {"12zz", 0x12},       {"9", std::nullopt},  {"", std::nullopt},   {"g0", std::nullopt},
      {"0G", std::nullopt}, {" 1", std::nullopt}, {"/0", std::nullopt}, {":0", std::nullopt},
      {"@0", std::nullopt}, {"`0", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(ParseHexByte(c.text), c.byte) << c.text;
}

TEST(HexDigitTest, WritesUpperCaseDigitsMostSignificantFirst) {
  std::string out;
  AppendHexByte(out, 0x0A);
  AppendHexByte(out, 0xF0);
  AppendHexDigits(out, 0x1234F, 4);
  EXPECT_EQ(out, "0AF0234F");
}

}  // namespace
}  // namespace tarvo::proto
