// How the module cuts the host's bytes into frames: malformed frames are dropped and the next good
// frame is still taken; only requests are answered.
#include <gtest/gtest.h>

#include "sim/model/number_text.h"
#include "tests/sim/sim_host.h"

namespace tarvo::sim::testing {
namespace {

using proto::Opcode;

const std::vector<uint8_t> kReadBda = *proto::ParseHexPairs("02 52 05 00 00 57 03");

struct StreamCase {
  const char* name;
  std::vector<uint8_t> before;  // sent ahead of a good GAP_READ_LOCAL_BDA request
  std::size_t replies;          // confirms expected in all
};

class Streams : public ::testing::TestWithParam<StreamCase> {};

TEST_P(Streams, GoodRequestAfterBadBytesIsAnswered) {
  SimHost host;
  host.SendBytes(Concat({GetParam().before, kReadBda}));
  const std::vector<Frame> frames = host.TakeFrames();
  ASSERT_EQ(frames.size(), GetParam().replies);
  ASSERT_FALSE(frames.empty());
  EXPECT_EQ(frames.back().opcode, +Opcode::GAP_READ_LOCAL_BDA);
}

INSTANTIATE_TEST_SUITE_P(
    Parser, Streams,
    ::testing::Values(
        StreamCase{"clean", {}, 1}, StreamCase{"noise-before", {0x00, 0xFF, 0x41, 0x03}, 1},
        StreamCase{"bad-checksum", *proto::ParseHexPairs("02 52 05 00 00 58"), 1},
        StreamCase{"bad-end-byte", *proto::ParseHexPairs("02 52 05 00 00 57 04"), 1},
        StreamCase{"too-long", *proto::ParseHexPairs("02 52 0F 4E 01 B0"), 1},
        StreamCase{"confirm-type-ignored", *proto::ParseHexPairs("02 43 05 00 00 48 03"), 1},
        StreamCase{"two-requests-back-to-back", *proto::ParseHexPairs("02 52 05 00 00 57 03"), 2},
        StreamCase{"reserved-opcode-silent", *proto::ParseHexPairs("02 52 54 00 00 A6 03"), 1},
        StreamCase{"opcode-beyond-catalogue-silent", *proto::ParseHexPairs("02 52 7A 00 00 CC 03"),
                   1},
        StreamCase{"stray-start-bytes", {0x02, 0x02, 0x02}, 1},
        StreamCase{"start-byte-inside-bad-header", *proto::ParseHexPairs("02 00 02"), 1}),
    RowName<StreamCase>);

TEST(ParserTimes, HalfFrameIsDroppedAfterAPause) {
  SimHost host;
  host.SendBytes({0x02, 0x52, 0x05});
  host.Advance(500);
  host.SendBytes(kReadBda);
  EXPECT_EQ(host.TakeFrames().size(), 1u);
}

TEST(ParserTimes, FrameSpreadOverWritesWithinThePauseIsTaken) {
  SimHost host;
  for (uint8_t byte : kReadBda) {
    host.SendBytes({byte});
    host.Advance(100);
  }
  EXPECT_EQ(host.TakeFrames().size(), 1u);
}

TEST(ParserTimes, BreakDropsAHalfFrame) {
  SimHost host;
  host.SendBytes({0x02, 0x52, 0x05, 0x00});
  host.SendBreak();
  host.SendBytes(kReadBda);
  EXPECT_EQ(host.TakeFrames().size(), 1u);
}

TEST(ParserLimits, LargestRequestIsTaken) {
  SimHost host;
  host.Exchange(Opcode::SPP_ESTABLISH_LINK, Concat({{1}, Bytes(kEcho), {1}}), 100);
  std::vector<uint8_t> payload = {1, 0x4A, 0x01};  // 330 data bytes: 333 in all
  payload.resize(333, 'x');
  EXPECT_EQ(host.Confirm(Opcode::SPP_SEND_DATA, payload).payload, (std::vector<uint8_t>{0, 1}));
}

}  // namespace
}  // namespace tarvo::sim::testing
