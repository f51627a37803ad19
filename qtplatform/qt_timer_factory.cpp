#include "qtplatform/qt_timer_factory.h"

#include <QTimer>

namespace tarvo::qtplatform {
namespace {

class QtTimer final : public platform::Timer {
 public:
  explicit QtTimer(std::function<void()> on_timeout) {
    timer_.setTimerType(Qt::PreciseTimer);
    // The callback may destroy this timer; QTimer allows that from its own timeout.
    QObject::connect(&timer_, &QTimer::timeout, [callback = std::move(on_timeout)] { callback(); });
  }

  void Start(platform::Millis interval, bool periodic) override {
    timer_.setSingleShot(!periodic);
    // A periodic timer of 0 ms would run whenever the event loop is idle; the core's timer queue
    // gives periods of at least 1 ms, and so does this.
    const auto count = interval.count();
    timer_.start(static_cast<int>(periodic && count < 1 ? 1 : count));
  }
  void Stop() override { timer_.stop(); }
  bool IsActive() const override { return timer_.isActive(); }

 private:
  QTimer timer_;
};

}  // namespace

std::unique_ptr<platform::Timer> QtTimerFactory::CreateTimer(std::function<void()> on_timeout) {
  return std::make_unique<QtTimer>(std::move(on_timeout));
}

}  // namespace tarvo::qtplatform
