#pragma once
// PacedWriter: the module port's output with its pauses (break pulses, the waits after record
// stores and before the clock-and-baud and address steps) run as timed continuations instead of
// sleeps, so the one thread keeps serving its event loop. Toward the module nothing changes: the
// same bytes and breaks in the same order, with at least the same pauses. While a pause runs the
// poll dispatches nothing (it asks Busy()), as it could not while the thread slept.
//
// An action runs at once when nothing waits, so a send returns its real result then; behind a
// pause it is queued and the send answers true. A port failure in a queued action drops what is
// left of the queue and is reported as a status line.

#include <deque>
#include <functional>
#include <memory>
#include <string>

#include "platform/clock.h"

namespace tarvo::smart {

class PacedWriter {
 public:
  using Report = std::function<void(std::string)>;

  PacedWriter(platform::TimerFactory& timers, Report report);

  /// A pause is running, or actions wait behind one.
  bool Busy() const { return pausing_ || !queue_.empty(); }
  /// Nothing queued after this call runs earlier than `duration` from when the pause starts.
  void Pause(platform::Millis duration);
  /// Runs `action` now when not busy (its result is returned and its exceptions pass to the
  /// caller), otherwise after everything queued before it (returns true).
  bool Run(std::function<bool()> action);
  /// Drops every queued action and the running pause (the port was closed).
  void Clear();

 private:
  struct Step {
    platform::Millis pause{0};
    std::function<bool()> action;  // empty for a pause
  };
  void Resume();
  void Drain();

  std::unique_ptr<platform::Timer> timer_;
  Report report_;
  std::deque<Step> queue_;
  bool pausing_ = false;
  bool draining_ = false;
};

}  // namespace tarvo::smart
