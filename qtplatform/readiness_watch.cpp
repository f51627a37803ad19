#include "qtplatform/readiness_watch.h"

#include <QAbstractEventDispatcher>
#include <QSocketNotifier>

namespace tarvo::qtplatform {

ReadinessWatch::ReadinessWatch(Hooks hooks, QObject* parent)
    : QObject(parent),
      hooks_(std::move(hooks)),
      notifier_(std::make_unique<QSocketNotifier>(QSocketNotifier::Read)) {
  connect(notifier_.get(), &QSocketNotifier::activated, this, [this] { Readable(); });
  // aboutToBlock comes last before the loop sleeps; a loop that only processes what is pending
  // (processEvents without waiting) never sends it, but starts every round with awake.
  QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
  connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this, [this] { BeforeSleep(); });
  connect(dispatcher, &QAbstractEventDispatcher::awake, this, [this] { BeforeSleep(); });
}

ReadinessWatch::~ReadinessWatch() = default;

int ReadinessWatch::Watched() const {
  return notifier_->isEnabled() ? static_cast<int>(notifier_->socket()) : -1;
}

void ReadinessWatch::BeforeSleep() {
  if (hooks_.settle) hooks_.settle();
  const int handle = hooks_.handle();
  if (handle < 0) {
    notifier_->setEnabled(false);
    return;
  }
  if (handle != notifier_->socket()) {
    notifier_->setEnabled(false);
    notifier_->setSocket(handle);
  }
  notifier_->setEnabled(true);
}

void ReadinessWatch::Readable() {
  // Level-triggered: until the core has read what woke it, the descriptor would wake the loop
  // again at once. The next BeforeSleep watches it again if the core still wants it.
  notifier_->setEnabled(false);
  hooks_.on_readable();
}

}  // namespace tarvo::qtplatform
