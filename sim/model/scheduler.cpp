#include "sim/model/scheduler.h"

#include <utility>

namespace tarvo::sim {

Scheduler::Id Scheduler::After(platform::Millis delay, std::function<void()> action) {
  const Id id = next_id_++;
  auto timer = timers_.CreateTimer([this, id] { Fire(id); });
  timer->Start(delay, false);
  pending_.emplace(id, Pending{std::move(timer), std::move(action)});
  return id;
}

void Scheduler::Cancel(Id id) {
  pending_.erase(id);
}

void Scheduler::CancelAll() {
  pending_.clear();
}

void Scheduler::Fire(Id id) {
  auto found = pending_.find(id);
  if (found == pending_.end()) return;
  // Taken out before it runs: the action may schedule, cancel or clear anything.
  std::function<void()> action = std::move(found->second.action);
  pending_.erase(found);
  if (action) action();
}

}  // namespace tarvo::sim
