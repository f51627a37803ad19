// AnsweredBreakLine on the two kinds of line the panel meets: a pty, which carries no break either
// way (the module's answer is counted for it), and a line that carries breaks and counts them
// itself (passed through untouched, so a real module's break is never counted twice).
#include "cli/answered_break_line.h"

#include <gtest/gtest.h>

#include <memory>

#include "platform/memory_line.h"
#include "platform/pty_pair.h"
#include "platform/serial_device.h"

namespace tarvo::cli {
namespace {

using platform::Support;

TEST(AnsweredBreakLineTest, APtyCountsOneAnswerPerBreakTheHostStarts) {
  auto pair = platform::PtyPair::Create();
  ASSERT_TRUE(pair);
  auto device = std::make_shared<platform::SerialDevice>();
  ASSERT_TRUE(device->Open(pair->slave_path()));
  AnsweredBreakLine line(device);
  ASSERT_TRUE(line.Counters());
  EXPECT_EQ(line.Counters()->breaks, 0u);

  struct Step {
    bool on;
    uint32_t breaks;
  };
  // Ending a break answers nothing; every start of one is answered once.
  for (const Step step : {Step{true, 1}, Step{false, 1}, Step{true, 2}, Step{false, 2}}) {
    EXPECT_EQ(line.SetBreak(step.on), Support::kNotSupported);
    const auto counters = line.Counters();
    ASSERT_TRUE(counters);
    EXPECT_EQ(counters->breaks, step.breaks);
    EXPECT_EQ(counters->framing_errors, 0u);
  }
  line.Close();
  EXPECT_FALSE(line.Counters());
}

TEST(AnsweredBreakLineTest, ALineThatCarriesBreaksKeepsItsOwnCounters) {
  platform::MemoryLine cable;
  // Not owned: the cable outlives the wrapper.
  AnsweredBreakLine line(std::shared_ptr<platform::SerialLine>(&cable.host(), [](auto*) {}));
  EXPECT_EQ(line.SetBreak(true), Support::kDone);
  EXPECT_EQ(line.SetBreak(false), Support::kDone);
  EXPECT_EQ(line.Counters()->breaks, 0u);

  // The module's own break arrives and is counted once, by the line.
  EXPECT_EQ(cable.module().SetBreak(true), Support::kDone);
  ASSERT_TRUE(line.BytesWaiting());
  EXPECT_EQ(line.Counters()->breaks, 1u);
}

}  // namespace
}  // namespace tarvo::cli
