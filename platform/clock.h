#pragma once
// Time as the core sees it: a monotonic millisecond clock with a blocking sleep, and timers.
// The Qt programs drive timers from QTimer, the CLI from its own loop, and tests from FakeClock,
// which moves only when told, so waits of 100, 800 or 3000 ms cost nothing in a test.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>

namespace tarvo::platform {

using Millis = std::chrono::milliseconds;

class Clock {
 public:
  virtual ~Clock() = default;
  /// Milliseconds on a monotonic clock; only differences mean anything.
  virtual Millis Now() const = 0;
  /// Blocks the calling thread for `duration`.
  virtual void Sleep(Millis duration) = 0;
};

/// steady_clock and std::this_thread::sleep_for.
Clock& SystemClock();

/// A one-shot or periodic timer whose callback runs on the thread that drives the timers.
class Timer {
 public:
  virtual ~Timer() = default;
  /// (Re)starts the timer: the callback runs `interval` from now, and every `interval` when
  /// periodic.
  virtual void Start(Millis interval, bool periodic) = 0;
  virtual void Stop() = 0;
  virtual bool IsActive() const = 0;
};

class TimerFactory {
 public:
  virtual ~TimerFactory() = default;
  virtual std::unique_ptr<Timer> CreateTimer(std::function<void()> on_timeout) = 0;
};

}  // namespace tarvo::platform
