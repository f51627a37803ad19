#pragma once
// FakeClock: a Clock and TimerFactory for tests. Time stands still until the test moves it, so a
// wait of 3000 ms or a 1 ms poll timer costs nothing and every run sees the same order of events.
//
// - Advance(d) moves time forward by `d` and fires the timers that fall due on the way, in time
//   order; while a callback runs, Now() is the time that timer was due (or later, when an earlier
//   callback slept past it).
// - Sleep(d) moves time forward without firing timers, as a blocking sleep on the thread that
// drives
//   the timers would; timers overdue after it fire on the next Advance (Advance(Millis{0}) will
//   do). Every sleep is recorded for assertions.
//
// Now() and Sleep() may be called from any thread; timers belong to the thread that calls Advance.

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/clock.h"
#include "platform/timer_queue.h"

namespace tarvo::platform {

class FakeClock final : public Clock, public TimerFactory {
 public:
  explicit FakeClock(Millis start = Millis{0}) : now_(start.count()) {}

  Millis Now() const override { return Millis{now_.load()}; }
  /// Moves time forward by `duration` (none when negative) without firing timers, and records it.
  void Sleep(Millis duration) override;
  std::unique_ptr<Timer> CreateTimer(std::function<void()> on_timeout) override;

  /// Moves time forward by `duration` (not negative: std::invalid_argument) and fires the timers
  /// due by then. A timer that keeps restarting itself with 0 ms keeps Advance from returning.
  void Advance(Millis duration);
  /// When the next timer is due; nullopt when none is active.
  std::optional<Millis> NextDue() const { return timers_.NextDue(); }

  /// Every Sleep duration in call order.
  std::vector<Millis> sleeps() const;
  void ClearSleeps();

 private:
  void RaiseTo(Millis time);

  std::atomic<Millis::rep> now_;
  mutable std::mutex sleeps_mutex_;
  std::vector<Millis> sleeps_;
  TimerQueue timers_{*this};
};

}  // namespace tarvo::platform
