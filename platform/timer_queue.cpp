#include "platform/timer_queue.h"

#include <algorithm>

namespace tarvo::platform {

class TimerQueue::QueuedTimer final : public Timer {
 public:
  QueuedTimer(TimerQueue& queue, std::function<void()> on_timeout)
      : queue_(&queue), callback_(std::make_shared<std::function<void()>>(std::move(on_timeout))) {}
  ~QueuedTimer() override {
    if (queue_ != nullptr) queue_->Forget(*this);
  }
  QueuedTimer(const QueuedTimer&) = delete;
  QueuedTimer& operator=(const QueuedTimer&) = delete;

  void Start(Millis interval, bool periodic) override {
    if (queue_ == nullptr) return;
    interval_ = std::max(interval, Millis{0});
    periodic_ = periodic;
    if (periodic_) interval_ = std::max(interval_, Millis{1});
    queue_->Unschedule(*this);
    queue_->Schedule(*this, queue_->clock_.Now() + interval_);
  }
  void Stop() override {
    if (queue_ != nullptr) queue_->Unschedule(*this);
  }
  bool IsActive() const override { return slot_.has_value(); }

 private:
  friend class TimerQueue;

  TimerQueue* queue_;
  // Shared so that a callback that destroys its own timer does not destroy itself while running.
  std::shared_ptr<std::function<void()>> callback_;
  Millis interval_{0};
  bool periodic_ = false;
  std::optional<Slot> slot_;  // where the timer sits in the schedule while active
};

TimerQueue::~TimerQueue() {
  for (QueuedTimer* timer : timers_) {
    timer->queue_ = nullptr;
    timer->slot_.reset();
  }
}

std::unique_ptr<Timer> TimerQueue::CreateTimer(std::function<void()> on_timeout) {
  auto timer = std::make_unique<QueuedTimer>(*this, std::move(on_timeout));
  timers_.insert(timer.get());
  return timer;
}

std::size_t TimerQueue::RunDue(Millis now) {
  const std::uint64_t started_before = next_order_;
  std::size_t fired = 0;
  for (;;) {
    // Searched afresh each time: the previous callback may have changed the schedule in any way.
    auto due = schedule_.begin();
    while (due != schedule_.end() && due->first.first <= now &&
           due->first.second >= started_before) {
      ++due;
    }
    if (due == schedule_.end() || due->first.first > now) break;
    QueuedTimer& timer = *due->second;
    Unschedule(timer);
    if (timer.periodic_) Schedule(timer, now + timer.interval_);
    const auto callback = timer.callback_;
    ++fired;
    if (*callback) (*callback)();
  }
  return fired;
}

std::optional<Millis> TimerQueue::NextDue() const {
  if (schedule_.empty()) return std::nullopt;
  return schedule_.begin()->first.first;
}

void TimerQueue::Schedule(QueuedTimer& timer, Millis due) {
  const Slot slot{due, next_order_++};
  schedule_.emplace(slot, &timer);
  timer.slot_ = slot;
}

void TimerQueue::Unschedule(QueuedTimer& timer) {
  if (!timer.slot_) return;
  schedule_.erase(*timer.slot_);
  timer.slot_.reset();
}

void TimerQueue::Forget(QueuedTimer& timer) {
  Unschedule(timer);
  timers_.erase(&timer);
}

}  // namespace tarvo::platform
