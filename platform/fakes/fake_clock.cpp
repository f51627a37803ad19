#include "platform/fakes/fake_clock.h"

#include <stdexcept>

namespace tarvo::platform {

void FakeClock::Sleep(Millis duration) {
  {
    const std::lock_guard lock(sleeps_mutex_);
    sleeps_.push_back(duration);
  }
  // Like sleep_for, a negative sleep returns at once; it is still recorded, so a test can see it.
  if (duration > Millis{0}) now_.fetch_add(duration.count());
}

std::unique_ptr<Timer> FakeClock::CreateTimer(std::function<void()> on_timeout) {
  return timers_.CreateTimer(std::move(on_timeout));
}

void FakeClock::Advance(Millis duration) {
  if (duration < Millis{0}) throw std::invalid_argument("FakeClock::Advance: negative duration");
  const Millis target = Now() + duration;
  for (auto due = timers_.NextDue(); due && *due <= target; due = timers_.NextDue()) {
    RaiseTo(*due);
    timers_.RunDue(Now());
  }
  RaiseTo(target);
}

std::vector<Millis> FakeClock::sleeps() const {
  const std::lock_guard lock(sleeps_mutex_);
  return sleeps_;
}

void FakeClock::ClearSleeps() {
  const std::lock_guard lock(sleeps_mutex_);
  sleeps_.clear();
}

void FakeClock::RaiseTo(Millis time) {
  // A compare-exchange loop, so a Sleep on another thread is never undone.
  Millis::rep now = now_.load();
  while (now < time.count() && !now_.compare_exchange_weak(now, time.count())) {
  }
}

}  // namespace tarvo::platform
