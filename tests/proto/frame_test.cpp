#include "proto/frame.h"

#include <gtest/gtest.h>

#include <array>

#include "proto/opcodes.h"
#include "tests/support/hex.h"

namespace tarvo::proto {
namespace {

using testing::Bytes;

TEST(FrameChecksum, WorkedExamples) {
  EXPECT_EQ(FrameChecksum(0x52, 0x26, 0), 0x78);  // RESET request
  EXPECT_EQ(FrameChecksum(0x52, 0x00, 3), 0x55);  // GAP_INQUIRY with three payload bytes
  EXPECT_EQ(FrameChecksum(0x69, 0xFF, 0xFFFF), static_cast<uint8_t>(0x69 + 0xFF + 0xFF + 0xFF));
}

TEST(BuildFrame, LayoutAndRoundTrip) {
  const auto payload = Bytes("0A 30 00");
  const auto frame = MakeFrame(PacketType::kRequest, +Opcode::GAP_INQUIRY, payload);
  EXPECT_EQ(frame, Bytes("02 52 00 03 00 55 0A 30 00 03"));
  const auto view = ParseFrame(frame);
  ASSERT_TRUE(view);
  EXPECT_EQ(view->type, 0x52);
  EXPECT_EQ(view->opcode, 0x00);
  EXPECT_EQ(std::vector<uint8_t>(view->payload.begin(), view->payload.end()), payload);
}

TEST(BuildFrame, RefusesTooSmallOutput) {
  std::array<uint8_t, 9> out{};
  EXPECT_EQ(BuildFrame(0x52, 0, Bytes("01 02 03"), out), 0u);
  EXPECT_EQ(BuildFrame(0x52, 0, Bytes("01 02"), out), 9u);
}

TEST(ParseFrame, RejectsMalformed) {
  const char* rows[] = {
      "",                         // empty
      "02 43 00 00 00",           // too short
      "03 43 00 00 00 43 03",     // no start byte
      "02 43 00 00 00 44 03",     // checksum
      "02 43 00 00 00 43 04",     // end byte
      "02 43 00 02 00 45 11 03",  // length says 2, holds 1
      "02 43 00 00 00 43 03 03",  // trailing byte
  };
  for (const char* row : rows) EXPECT_FALSE(ParseFrame(Bytes(row))) << row;
}

}  // namespace
}  // namespace tarvo::proto
