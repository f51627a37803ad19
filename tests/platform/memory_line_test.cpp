#include "platform/memory_line.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <cerrno>
#include <vector>

namespace tarvo::platform {
namespace {

using ::testing::ElementsAre;

std::vector<uint8_t> ReadAll(SerialLine& end, std::size_t count) {
  std::vector<uint8_t> bytes(count);
  const TransferResult result = end.Read(bytes.data(), count, {});
  EXPECT_TRUE(result.status.ok()) << result.status.message;
  bytes.resize(result.bytes);
  return bytes;
}

void Send(SerialLine& end, std::vector<uint8_t> bytes) {
  ASSERT_EQ(end.Write(bytes.data(), bytes.size()).bytes, bytes.size());
}

TEST(MemoryLineTest, BytesCrossInOrderAndEachWriteIsRecorded) {
  MemoryLine line;
  Send(line.host(), {0x02, 0x52});
  Send(line.host(), {0x26});
  EXPECT_EQ(line.module().BytesWaiting(), 3u);
  EXPECT_THAT(ReadAll(line.module(), 2), ElementsAre(0x02, 0x52));
  EXPECT_THAT(ReadAll(line.module(), 10), ElementsAre(0x26));
  EXPECT_EQ(line.host().writes().size(), 2u);
  EXPECT_EQ(line.module().BytesWaiting(), 0u);
}

TEST(MemoryLineTest, BreakIsSeenOnlyAfterTheBytesSentBeforeIt) {
  MemoryLine line;
  Send(line.module(), {0x41, 0x42});
  line.module().SetBreak(true);
  line.module().SetBreak(true);  // still the same break
  line.module().SetBreak(false);
  Send(line.module(), {0x02});

  EXPECT_EQ(line.host().BytesWaiting(), 2u);
  EXPECT_EQ(line.host().Counters()->breaks, 0u);
  EXPECT_THAT(ReadAll(line.host(), 10), ElementsAre(0x41, 0x42));
  EXPECT_EQ(line.host().BytesWaiting(), 1u);
  EXPECT_EQ(line.host().Counters()->breaks, 1u);
  EXPECT_THAT(ReadAll(line.host(), 10), ElementsAre(0x02));
}

TEST(MemoryLineTest, ReadWithoutAskingFirstStillPassesABreak) {
  MemoryLine line;
  line.host().SetBreak(true);
  line.host().SetBreak(false);
  Send(line.host(), {0x01});
  EXPECT_THAT(ReadAll(line.module(), 4), ElementsAre(0x01));
  EXPECT_EQ(line.module().Counters()->breaks, 1u);
}

TEST(MemoryLineTest, WriteLimitAndFailureAreScriptable) {
  MemoryLine line;
  line.host().LimitWrites(3);
  const std::array<uint8_t, 5> bytes{1, 2, 3, 4, 5};
  EXPECT_EQ(line.host().Write(bytes.data(), bytes.size()).bytes, 3u);
  EXPECT_EQ(line.host().Write(bytes.data(), bytes.size()).bytes, 0u);
  line.host().LimitWrites(std::nullopt);
  line.host().FailWrites(EIO);
  const TransferResult failed = line.host().Write(bytes.data(), bytes.size());
  EXPECT_EQ(failed.status.error, EIO);
  EXPECT_EQ(line.module().BytesWaiting(), 3u);
}

TEST(MemoryLineTest, ClosedEndsRefuseAndTheFarEndSeesThePeerGone) {
  MemoryLine line;
  Send(line.module(), {0x07});
  line.host().Close();
  uint8_t byte = 0;
  EXPECT_EQ(line.host().Read(&byte, 1, {}).status.error, ECANCELED);
  EXPECT_FALSE(line.host().BytesWaiting().has_value());
  EXPECT_EQ(line.module().Read(&byte, 1, {}).status.error, EIO);
  line.host().Reopen();
  EXPECT_THAT(ReadAll(line.host(), 1), ElementsAre(0x07));
}

TEST(MemoryLineTest, ArrivalCallbackLetsAPeerAnswerAtOnce) {
  MemoryLine line;
  line.module().OnArrival([&] {
    std::vector<uint8_t> got = ReadAll(line.module(), 16);
    for (uint8_t& b : got) b = static_cast<uint8_t>(b + 1);
    line.module().Write(got.data(), got.size());
  });
  Send(line.host(), {0x10, 0x20});
  EXPECT_THAT(ReadAll(line.host(), 16), ElementsAre(0x11, 0x21));
}

TEST(MemoryLineTest, PurgeDropsQueuedInput) {
  MemoryLine line;
  Send(line.module(), {1, 2, 3});
  line.host().Purge(true, false);
  EXPECT_EQ(line.host().BytesWaiting(), 0u);
}

}  // namespace
}  // namespace tarvo::platform
