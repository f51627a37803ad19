#include <gtest/gtest.h>

#include <set>
#include <string>

#include "proto/crc16.h"
#include "proto/frame.h"
#include "proto/opcodes.h"

namespace tarvo::proto {
namespace {

TEST(OpcodeCatalogue, NamesLetterForLetter) {
  const struct {
    uint8_t value;
    const char* name;
  } rows[] = {
      {0x00, "GAP_INQUIRY"},
      {0x0C, "SPP_INCOMMING_LINK_ESTABLISHED"},
      {0x25, "VELDA_READY"},
      {0x26, "RESET"},
      {0x47, "WRITE_ROM_PATCH"},
      {0x54, "reserved x54"},
      {0x66, "AWAIT_INITIALIZATION_EVENT/ENTER_BLUETOOTH_MODE"},
      {0x6A, "reserved x6A"},
      {0x72, "READ_NVS"},
      {0x75, "GAP_GET_PIN"},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(OpcodeName(row.value), row.name) << int(row.value);
  }
  EXPECT_EQ(OpcodeName(Opcode::AWAIT_INITIALIZATION_EVENT), rows[6].name);
  EXPECT_EQ(+Opcode::SET_CLOCK_AND_BAUDRATE, 0x69);
}

TEST(OpcodeCatalogue, HasOneHundredEighteenDistinctNames) {
  std::set<std::string> names;
  for (unsigned v = 0; v < kOpcodeCount; ++v) names.emplace(OpcodeName(static_cast<uint8_t>(v)));
  EXPECT_EQ(kOpcodeCount, 118u);
  EXPECT_EQ(names.size(), 118u);
}

TEST(OpcodeCatalogue, ValuesAboveCatalogueShowTheirNumber) {
  EXPECT_EQ(OpcodeName(0x76), "0x76");
  EXPECT_EQ(OpcodeName(0x7A), "0x7A");
  EXPECT_EQ(OpcodeName(0xFF), "0xFF");
}

TEST(PacketTypeWords, FourWordsAndEmptyOtherwise) {
  EXPECT_EQ(PacketTypeWord(0x52), "Request");
  EXPECT_EQ(PacketTypeWord(0x43), "Confirm");
  EXPECT_EQ(PacketTypeWord(0x69), "Indicator");
  EXPECT_EQ(PacketTypeWord(0x72), "Response");
  for (unsigned b = 0; b < 256; ++b) {
    if (b == 0x52 || b == 0x43 || b == 0x69 || b == 0x72) continue;
    EXPECT_EQ(PacketTypeWord(static_cast<uint8_t>(b)), "") << b;
  }
}

TEST(Crc16, CheckValueAndIncrementalUse) {
  const std::string digits = "123456789";
  std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t*>(digits.data()), digits.size());
  EXPECT_EQ(Crc16(bytes), 0x29B1);
  EXPECT_EQ(Crc16Update(Crc16(bytes.first(4)), bytes.subspan(4)), 0x29B1);
  EXPECT_EQ(Crc16({}), 0xFFFF);
}

}  // namespace
}  // namespace tarvo::proto
