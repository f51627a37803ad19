/*
 * Checks the transfer-progress text helpers against tables of inputs and the exact numbers or
 * strings they must give. Each table row carries a name that SCOPED_TRACE prints, so a failing row
 * is identified in the output. The tables cover the edges: zero sizes and times, values past 32
 * and 64 bits, the 999-minute cap and infinity.
 */
#include "vezazodir/tools/transfer_texts.h"

#include <gtest/gtest.h>

#include <limits>

namespace tarvo::vezazodir {
namespace {

// The expected percent is done * 100 / size rounded down, even where done * 100 overflows 64 bits.
// Example: kMax / 2 is (kMax - 1) / 2, since kMax is odd, so it is just under half of kMax and
// gives 49. An empty file gives 0 rather than dividing by zero.
TEST(TransferTextsTest, PercentIsExactForAnySize) {
  constexpr uint64_t kMax = std::numeric_limits<uint64_t>::max();
  struct Row {
    const char* name;
    uint64_t done, size;
    uint32_t percent;
  };
  const Row rows[] = {
      {"empty-file", 0, 0, 0},
      {"nothing-yet", 0, 341, 0},
      {"first-chunk-of-341", 340, 341, 99},
      {"all", 341, 341, 100},
      {"rounds-down", 1, 3, 33},
      {"beyond-32-bits", 1ull << 40, 1ull << 41, 50},
      {"done-times-100-overflows-64-bits", kMax / 2, kMax, 49},
      {"almost-all-of-the-largest", kMax - 1, kMax, 99},
      {"all-of-the-largest", kMax, kMax, 100},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(TransferPercent(row.done, row.size), row.percent);
  }
}

// Minutes are unbounded up to 999 and seconds always take two digits, truncated. The cap applies
// to the seconds value itself: 59940.5 s is only half a second past 999 min 00 sec, yet it already
// shows ">999 minutes".
TEST(TransferTextsTest, TimeTexts) {
  struct Row {
    const char* name;
    double seconds;
    const char* total;
    const char* remaining;
  };
  const Row rows[] = {
      {"zero", 0.0, "Time Total: 0 min 00 sec", "Time Remaining: 0 min 00 sec"},
      {"seconds-below-10-get-a-0", 125.0, "Time Total: 2 min 05 sec",
       "Time Remaining: 2 min 05 sec"},
      {"truncated-not-rounded", 59.99, "Time Total: 0 min 59 sec", "Time Remaining: 0 min 59 sec"},
      {"ten-seconds", 70.0, "Time Total: 1 min 10 sec", "Time Remaining: 1 min 10 sec"},
      {"999-minutes-still-shown", 59940.0, "Time Total: 999 min 00 sec",
       "Time Remaining: 999 min 00 sec"},
      {"above-999-minutes", 59940.5, "Time Total: >999 minutes", "Time Remaining: >999 minutes"},
      {"infinite", std::numeric_limits<double>::infinity(), "Time Total: >999 minutes",
       "Time Remaining: >999 minutes"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(TimeTotalText(row.seconds), row.total);
    EXPECT_EQ(TimeRemainingText(row.seconds), row.remaining);
  }
}

TEST(TransferTextsTest, RatesAndAmounts) {
  EXPECT_EQ(TransferRateText(0), "Transfer rate: 0 KByte/sec");
  EXPECT_EQ(TransferRateText(1360), "Transfer rate: 2 KByte/sec");  // 2720 / 1024
  // Like the row above, 511 scales to 1022, which is still below 1024, so the rate is 0.
  EXPECT_EQ(TransferRateText(511), "Transfer rate: 0 KByte/sec");
  EXPECT_EQ(AmountText(340, 341), "( 340 bytes / 341 bytes )");
  EXPECT_EQ(SendingCaption(7), "Sending File  7%");
  struct Row {
    const char* name;
    uint64_t size, seconds, rate;
  };
  // Expected rate is whole KiB per second, rounded down. Zero seconds is treated like one second
  // (10 KiB gives 10). 16 MiB in 182 s is 16384 / 182, about 90.02, which gives 90.
  const Row rows[] = {
      {"10-KiB-in-4-s", 10240, 4, 2},
      {"10-KiB-in-under-1-s", 10240, 0, 10},
      {"below-1-KiB", 1023, 0, 0},
      {"16-MiB-in-182-s", 16u << 20, 182, 90},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(OverallRateKBytes(row.size, row.seconds), row.rate);
  }
  EXPECT_EQ(OverallRateText(2), "Overall transfer rate: 2 KByte/sec");
}

}  // namespace
}  // namespace tarvo::vezazodir
