#pragma once
// QtTimerFactory: the core's timers as QTimers, so their callbacks run on the GUI thread between
// events. Precise timers, because the tools pace themselves with periods down to 1 ms.

#include "platform/clock.h"

namespace tarvo::qtplatform {

class QtTimerFactory final : public platform::TimerFactory {
 public:
  std::unique_ptr<platform::Timer> CreateTimer(std::function<void()> on_timeout) override;
};

}  // namespace tarvo::qtplatform
