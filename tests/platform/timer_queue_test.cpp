#include "platform/timer_queue.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace tarvo::platform {
namespace {

using namespace std::chrono_literals;

class ManualClock final : public Clock {
 public:
  Millis Now() const override { return now; }
  void Sleep(Millis duration) override { now += duration; }
  Millis now{1000};
};

class TimerQueueTest : public ::testing::Test {
 protected:
  std::unique_ptr<Timer> Make(std::string name) {
    return queue.CreateTimer([this, name] { fired.push_back(name); });
  }
  std::size_t RunAt(Millis time) {
    clock.now = time;
    return queue.RunDue(time);
  }

  ManualClock clock;
  TimerQueue queue{clock};
  std::vector<std::string> fired;
};

TEST_F(TimerQueueTest, TimersDueTogetherFireInStartOrderAndRestartMovesToTheBack) {
  auto a = Make("a");
  auto b = Make("b");
  auto c = Make("c");
  a->Start(10ms, false);
  b->Start(10ms, false);
  c->Start(10ms, false);
  a->Start(10ms, false);
  EXPECT_EQ(RunAt(1010ms), 3u);
  EXPECT_EQ(fired, (std::vector<std::string>{"b", "c", "a"}));
}

TEST_F(TimerQueueTest, EarlierDueFiresFirstWhateverTheStartOrder) {
  auto late = Make("late");
  auto early = Make("early");
  late->Start(20ms, false);
  early->Start(5ms, false);
  EXPECT_EQ(queue.NextDue(), 1005ms);
  RunAt(1004ms);
  EXPECT_TRUE(fired.empty());
  RunAt(1100ms);
  EXPECT_EQ(fired, (std::vector<std::string>{"early", "late"}));
}

TEST_F(TimerQueueTest, OneShotFiresOnceAndGoesInactive) {
  auto timer = Make("once");
  timer->Start(10ms, false);
  EXPECT_TRUE(timer->IsActive());
  RunAt(1010ms);
  EXPECT_FALSE(timer->IsActive());
  EXPECT_EQ(queue.NextDue(), std::nullopt);
  RunAt(2000ms);
  EXPECT_EQ(fired.size(), 1u);
}

TEST_F(TimerQueueTest, RestartBeforeDuePostponesTheTimer) {
  auto timer = Make("t");
  timer->Start(10ms, false);
  clock.now = 1008ms;
  timer->Start(10ms, false);
  RunAt(1010ms);
  EXPECT_TRUE(fired.empty());
  RunAt(1018ms);
  EXPECT_EQ(fired.size(), 1u);
}

TEST_F(TimerQueueTest, PeriodicTimerThatFellBehindFiresOnceAndKeepsItsPeriodFromThen) {
  auto timer = Make("tick");
  timer->Start(10ms, true);
  EXPECT_EQ(RunAt(1035ms), 1u);
  EXPECT_TRUE(timer->IsActive());
  EXPECT_EQ(queue.NextDue(), 1045ms);
  EXPECT_EQ(RunAt(1045ms), 1u);
  EXPECT_EQ(queue.NextDue(), 1055ms);
}

TEST_F(TimerQueueTest, ZeroPeriodBecomesOneMillisecondAndNegativeIntervalMeansNow) {
  auto periodic = Make("periodic");
  auto once = Make("once");
  periodic->Start(0ms, true);
  once->Start(-5ms, false);
  EXPECT_EQ(RunAt(1000ms), 1u);
  EXPECT_EQ(fired, (std::vector<std::string>{"once"}));
  EXPECT_EQ(queue.NextDue(), 1001ms);
  EXPECT_EQ(RunAt(1001ms), 1u);
  EXPECT_EQ(queue.NextDue(), 1002ms);
}

TEST_F(TimerQueueTest, TimerRestartedByItsCallbackWaitsForTheNextRun) {
  std::unique_ptr<Timer> timer;
  int count = 0;
  timer = queue.CreateTimer([&] {
    ++count;
    timer->Start(0ms, false);
  });
  timer->Start(0ms, false);
  EXPECT_EQ(queue.RunDue(1000ms), 1u);
  EXPECT_EQ(queue.RunDue(1000ms), 1u);
  EXPECT_EQ(count, 2);
}

TEST_F(TimerQueueTest, PeriodicTimerStoppedByItsOwnCallbackNeverFiresAgain) {
  std::unique_ptr<Timer> timer;
  int count = 0;
  timer = queue.CreateTimer([&] {
    ++count;
    timer->Stop();
  });
  timer->Start(10ms, true);
  RunAt(1010ms);
  RunAt(1020ms);
  EXPECT_EQ(count, 1);
  EXPECT_FALSE(timer->IsActive());
}

TEST_F(TimerQueueTest, CallbackMayDestroyItsOwnTimerAndOthersThatAreDue) {
  std::unique_ptr<Timer> first;
  auto second = Make("second");
  auto third = Make("third");
  first = queue.CreateTimer([&] {
    fired.push_back("first");
    first.reset();
    second.reset();
  });
  first->Start(10ms, true);
  second->Start(10ms, false);
  third->Start(10ms, false);
  EXPECT_EQ(RunAt(1010ms), 2u);
  EXPECT_EQ(fired, (std::vector<std::string>{"first", "third"}));
  EXPECT_EQ(queue.NextDue(), std::nullopt);
}

TEST_F(TimerQueueTest, CallbackMayStopAnotherDueTimerOrCreateANewOne) {
  auto victim = Make("victim");
  std::unique_ptr<Timer> created;
  auto killer = queue.CreateTimer([&] {
    victim->Stop();
    created = Make("created");
    created->Start(5ms, false);
  });
  killer->Start(10ms, false);
  victim->Start(10ms, false);
  RunAt(1010ms);
  EXPECT_TRUE(fired.empty());
  EXPECT_EQ(queue.NextDue(), 1015ms);
  RunAt(1015ms);
  EXPECT_EQ(fired, (std::vector<std::string>{"created"}));
}

TEST(TimerQueueLifetime, TimersOutlivingTheirQueueStayInactive) {
  ManualClock clock;
  auto queue = std::make_unique<TimerQueue>(clock);
  int count = 0;
  auto timer = queue->CreateTimer([&] { ++count; });
  timer->Start(10ms, true);
  queue.reset();
  EXPECT_FALSE(timer->IsActive());
  timer->Start(10ms, true);
  EXPECT_FALSE(timer->IsActive());
  timer.reset();
  EXPECT_EQ(count, 0);
}

}  // namespace
}  // namespace tarvo::platform
