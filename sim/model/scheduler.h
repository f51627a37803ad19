#pragma once
// Scheduler: the module's delayed actions (replies that take time on air, remote events, the
// restart after RESET), each on its own one-shot timer from the injected TimerFactory, so tests
// move them with a FakeClock and the program with a TimerQueue. Actions due at the same moment run
// in the order they were scheduled.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>

#include "platform/clock.h"

namespace tarvo::sim {

class Scheduler {
 public:
  using Id = uint64_t;

  explicit Scheduler(platform::TimerFactory& timers) : timers_(timers) {}
  Scheduler(const Scheduler&) = delete;
  Scheduler& operator=(const Scheduler&) = delete;

  /// Runs `action` once, `delay` from now (at the next timer run for a delay of 0).
  Id After(platform::Millis delay, std::function<void()> action);
  void Cancel(Id id);
  /// Forgets every pending action: a restarting module finishes nothing it had begun.
  void CancelAll();
  std::size_t pending() const { return pending_.size(); }

 private:
  struct Pending {
    std::unique_ptr<platform::Timer> timer;
    std::function<void()> action;
  };

  void Fire(Id id);

  platform::TimerFactory& timers_;
  std::map<Id, Pending> pending_;
  Id next_id_ = 1;
};

}  // namespace tarvo::sim
