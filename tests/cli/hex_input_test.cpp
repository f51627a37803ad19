#include "cli/hex_input.h"

#include <gtest/gtest.h>

namespace tarvo::cli {
namespace {

TEST(HexInput, AcceptsPairsWithSpacesBetween) {
  const struct {
    const char* text;
    std::vector<uint8_t> bytes;
  } rows[] = {
      {"", {}},
      {"0243", {0x02, 0x43}},
      {"02 43", {0x02, 0x43}},
      {"  aB\tcd ", {0xAB, 0xCD}},
  };
  for (const auto& row : rows) EXPECT_EQ(ParseHexInput(row.text), row.bytes) << row.text;
}

TEST(HexInput, RefusesEverythingElse) {
  for (const char* text : {"0", "0 2", "024", "0x02", "zz", "02,43", "02\n"}) {
    EXPECT_FALSE(ParseHexInput(text)) << text;
  }
}

TEST(HexInput, FormatsUpperCasePairs) {
  EXPECT_EQ(FormatHexPairs({0x02, 0xab, 0x03}), "02 AB 03");
  EXPECT_EQ(FormatHexPairs({}), "");
}

}  // namespace
}  // namespace tarvo::cli
