#include "smart/module/paced_writer.h"

#include "smart/serial/serial_exception.h"

namespace tarvo::smart {

PacedWriter::PacedWriter(platform::TimerFactory& timers, Report report)
    : timer_(timers.CreateTimer([this] { Resume(); })), report_(std::move(report)) {}

void PacedWriter::Pause(platform::Millis duration) {
  if (!Busy()) {
    pausing_ = true;
    timer_->Start(duration, false);
    return;
  }
  queue_.push_back(Step{duration, {}});
}

bool PacedWriter::Run(std::function<bool()> action) {
  if (!Busy()) return action();
  queue_.push_back(Step{platform::Millis{0}, std::move(action)});
  return true;
}

void PacedWriter::Clear() {
  queue_.clear();
  pausing_ = false;
  timer_->Stop();
}

void PacedWriter::Resume() {
  pausing_ = false;
  Drain();
}

void PacedWriter::Drain() {
  // An action may queue more (a send that starts with a pause); the loop takes those in order.
  if (draining_) return;
  draining_ = true;
  try {
    while (!pausing_ && !queue_.empty()) {
      Step step = std::move(queue_.front());
      queue_.pop_front();
      if (!step.action) {
        pausing_ = true;
        timer_->Start(step.pause, false);
        break;
      }
      step.action();
    }
  } catch (const CSerialException& error) {
    queue_.clear();
    if (report_) report_(error.what());
  }
  draining_ = false;
}

}  // namespace tarvo::smart
