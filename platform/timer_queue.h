#pragma once
// TimerQueue: timers for a thread that runs its own loop (the CLI, the simulator, FakeClock).
// Timers created here never fire on their own: the owner calls RunDue(now) from its loop, and
// sleeps until NextDue() in between.
//
// Rules, chosen to match what the Qt programs get from QTimer:
// - Timers due at the same moment fire in the order they were (re)started.
// - A periodic timer is rescheduled one period after the `now` of the RunDue call that fires it, so
// a
//   timer that fell behind fires once and then keeps its period from there; it never fires in
//   bursts to catch up. Its period is at least 1 ms, so a loop that keeps calling RunDue always
//   ends.
// - A timer (re)started during RunDue, including a periodic one rescheduled by it, fires no earlier
//   than the next RunDue call, even when it is already due: a callback that restarts a 0 ms timer
//   cannot keep one RunDue call busy forever.
// - Callbacks may start, stop or destroy any timer, themselves included, and may create new ones.
//
// Not thread-safe: create, start, stop and run the timers on one thread.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <utility>

#include "platform/clock.h"

namespace tarvo::platform {

class TimerQueue final : public TimerFactory {
 public:
  /// `clock` tells Timer::Start when "now" is; it must outlive the queue.
  explicit TimerQueue(const Clock& clock) : clock_(clock) {}
  /// Timers still alive after the queue is gone stay inactive and never fire.
  ~TimerQueue() override;
  TimerQueue(const TimerQueue&) = delete;
  TimerQueue& operator=(const TimerQueue&) = delete;

  std::unique_ptr<Timer> CreateTimer(std::function<void()> on_timeout) override;

  /// Fires every timer due at or before `now` that was started before this call, earliest first.
  /// Returns how many callbacks ran.
  std::size_t RunDue(Millis now);

  /// When the earliest active timer is due; nullopt when no timer is active.
  std::optional<Millis> NextDue() const;

 private:
  class QueuedTimer;
  // (due, start order): the map's order is the firing order.
  using Slot = std::pair<Millis, std::uint64_t>;

  void Schedule(QueuedTimer& timer, Millis due);
  void Unschedule(QueuedTimer& timer);
  void Forget(QueuedTimer& timer);

  const Clock& clock_;
  std::map<Slot, QueuedTimer*> schedule_;
  std::set<QueuedTimer*>
      timers_;  // every live timer, so the queue can detach them when it goes first
  std::uint64_t next_order_ = 0;
};

}  // namespace tarvo::platform
