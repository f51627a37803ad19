#include "proto/status_codes.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace tarvo::proto {
namespace {

TEST(StatusNameTest, NamesOnlyTheStatusesTheModuleSends) {
  EXPECT_EQ(StatusName(status::kSuccess), "SUCCESS");
  EXPECT_EQ(StatusName(status::kPatchNext), "PATCH_NEXT");
  EXPECT_EQ(StatusName(status::kPatchCrc), "PATCH_CRC");
  for (const uint8_t unnamed : {0x06, 0x26, 0x7F, 0x88, 0xFF}) {
    EXPECT_EQ(StatusName(unnamed), "") << int{unnamed};
  }
}

TEST(StatusNameTest, EveryNameIsOneUpperCaseWordList) {
  std::set<std::string> names;
  for (unsigned value = 0; value < 256; ++value) {
    const std::string name(StatusName(static_cast<uint8_t>(value)));
    if (name.empty()) continue;
    EXPECT_TRUE(names.insert(name).second) << name << " twice";
    EXPECT_EQ(name.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ_0123456789"), std::string::npos)
        << name;
  }
  EXPECT_EQ(names.size(), 29u);
}

}  // namespace
}  // namespace tarvo::proto
