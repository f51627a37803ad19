#include "proto/hex_text.h"

#include <gtest/gtest.h>

namespace tarvo::proto {
namespace {

TEST(HexText, AcceptsPairsWithSpacesBetween) {
  const struct {
    const char* text;
    std::vector<uint8_t> bytes;
  } rows[] = {
      {"", {}},
      {"0243", {0x02, 0x43}},
      {"02 43", {0x02, 0x43}},
      {"  aB\tcd ", {0xAB, 0xCD}},
  };
  for (const auto& row : rows) EXPECT_EQ(ParseHexPairs(row.text), row.bytes) << row.text;
}

TEST(HexText, RefusesEverythingElse) {
  for (const char* text : {"0", "0 2", "024", "0x02", "zz", "02,43", "02\n"}) {
    EXPECT_FALSE(ParseHexPairs(text)) << text;
  }
}

TEST(HexText, FormatsUpperCasePairs) {
  const std::vector<uint8_t> bytes{0x02, 0xab, 0x03};
  EXPECT_EQ(FormatHexPairs(bytes), "02 AB 03");
  EXPECT_EQ(FormatHexPairs({}), "");
  EXPECT_EQ(FormatHexPairs(bytes, 2), "02 AB ...");
}

TEST(HexText, EscapesControlBytesOnly) {
  const struct {
    const char* name;
    std::string text;
    std::string shown;
  } rows[] = {
      {"printable-unchanged", "test patch ~", "test patch ~"},
      {"escape-and-new-line", "\x1b[2J\r\n", "\\x1B[2J\\x0D\\x0A"},
      {"nul-and-delete", std::string("a\0b\x7f", 4), "a\\x00b\\x7F"},
      {"8-bit-controls", "\x80\x9b\x9f", "\\x80\\x9B\\x9F"},
      {"latin1-letters-unchanged", "\xa0\xe9\xff", "\xa0\xe9\xff"},
  };
  for (const auto& row : rows) EXPECT_EQ(EscapeControlBytes(row.text), row.shown) << row.name;
}

}  // namespace
}  // namespace tarvo::proto
