#include "platform/fakes/fake_clock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace tarvo::platform {
namespace {

using namespace std::chrono_literals;
using Event = std::pair<std::string, Millis>;  // which timer fired, and Now() inside its callback

class FakeClockTest : public ::testing::Test {
 protected:
  std::unique_ptr<Timer> Make(std::string name) {
    return clock.CreateTimer([this, name] { events.emplace_back(name, clock.Now()); });
  }

  FakeClock clock;
  std::vector<Event> events;
};

TEST_F(FakeClockTest, AdvanceFiresTimersInTimeOrderWithNowAtEachDueTime) {
  auto slow = Make("slow");
  auto fast = Make("fast");
  auto tick = Make("tick");
  slow->Start(30ms, false);
  fast->Start(10ms, false);
  tick->Start(12ms, true);
  clock.Advance(40ms);
  EXPECT_EQ(events,
            (std::vector<Event>{
                {"fast", 10ms}, {"tick", 12ms}, {"tick", 24ms}, {"slow", 30ms}, {"tick", 36ms}}));
  EXPECT_EQ(clock.Now(), 40ms);
}

TEST_F(FakeClockTest, TimerDueExactlyAtTheEndFiresAndLaterOnesWait) {
  auto at_end = Make("end");
  auto after = Make("after");
  at_end->Start(100ms, false);
  after->Start(101ms, false);
  clock.Advance(100ms);
  EXPECT_EQ(events, (std::vector<Event>{{"end", 100ms}}));
  EXPECT_EQ(clock.NextDue(), 101ms);
}

TEST_F(FakeClockTest, TimerStartedByACallbackFiresWithinTheSameAdvance) {
  auto second = Make("second");
  auto first = clock.CreateTimer([&] {
    events.emplace_back("first", clock.Now());
    second->Start(5ms, false);
  });
  first->Start(10ms, false);
  clock.Advance(20ms);
  EXPECT_EQ(events, (std::vector<Event>{{"first", 10ms}, {"second", 15ms}}));
}

TEST_F(FakeClockTest, StartsAtTheGivenTime) {
  FakeClock later(5000ms);
  EXPECT_EQ(later.Now(), 5000ms);
  auto timer = later.CreateTimer([] {});
  timer->Start(100ms, false);
  EXPECT_EQ(later.NextDue(), 5100ms);
}

TEST_F(FakeClockTest, SleepRecordsAndMovesTimeButFiresNothingUntilTheNextAdvance) {
  auto timer = Make("timer");
  timer->Start(50ms, false);
  clock.Sleep(100ms);
  clock.Sleep(800ms);
  EXPECT_TRUE(events.empty());
  EXPECT_EQ(clock.Now(), 900ms);
  EXPECT_EQ(clock.sleeps(), (std::vector<Millis>{100ms, 800ms}));
  clock.Advance(0ms);
  EXPECT_EQ(events, (std::vector<Event>{{"timer", 900ms}}));
  clock.ClearSleeps();
  EXPECT_TRUE(clock.sleeps().empty());
}

TEST_F(FakeClockTest, SleepInsideACallbackDelaysTheTimersBehindIt) {
  auto sleeper = clock.CreateTimer([&] {
    events.emplace_back("sleeper", clock.Now());
    clock.Sleep(3000ms);
  });
  auto next = Make("next");
  sleeper->Start(10ms, false);
  next->Start(20ms, false);
  clock.Advance(100ms);
  EXPECT_EQ(events, (std::vector<Event>{{"sleeper", 10ms}, {"next", 3010ms}}));
  EXPECT_EQ(clock.Now(), 3010ms);
  EXPECT_EQ(clock.sleeps(), (std::vector<Millis>{3000ms}));
}

TEST_F(FakeClockTest, NegativeAdvanceIsRefusedAndNegativeSleepDoesNotTurnTimeBack) {
  clock.Advance(10ms);
  EXPECT_THROW(clock.Advance(-1ms), std::invalid_argument);
  clock.Sleep(-5ms);
  EXPECT_EQ(clock.Now(), 10ms);
  EXPECT_EQ(clock.sleeps(), (std::vector<Millis>{-5ms}));
}

TEST(FakeClockThreads, AnotherThreadSeesTimeOnlyMoveForward) {
  FakeClock clock;
  int ticks = 0;
  auto timer = clock.CreateTimer([&] { ++ticks; });
  timer->Start(1ms, true);
  std::atomic<bool> done{false};
  std::atomic<bool> went_back{false};
  std::thread reader([&] {
    Millis last{0};
    while (!done.load()) {
      const Millis now = clock.Now();
      if (now < last) went_back = true;
      last = now;
    }
  });
  for (int i = 0; i < 2000; ++i) {
    clock.Advance(1ms);
    if (i % 100 == 0) clock.Sleep(1ms);
  }
  done = true;
  reader.join();
  EXPECT_FALSE(went_back.load());
  EXPECT_EQ(clock.Now(), 2020ms);
  EXPECT_EQ(clock.sleeps().size(), 20u);
  EXPECT_GE(ticks, 2000);
}

}  // namespace
}  // namespace tarvo::platform
