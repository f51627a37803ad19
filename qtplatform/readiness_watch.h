#pragma once
// ReadinessWatch: lets a core sleep in the event loop until a descriptor it names is readable,
// instead of waking on a timer. Each time the event loop is about to sleep (nested loops of modal
// dialogs included), and at the start of every round of a loop that does not sleep, it calls
// `settle`, then asks `handle` for the descriptor to watch (-1: none)
// and watches it; when that descriptor polls readable (or hung up) it calls `on_readable` once and
// stops watching until the loop is next about to sleep, so a descriptor that stays readable cannot
// keep the loop spinning behind the core's back. The descriptor may change or vanish between two
// sleeps (a port closed, another opened).

#include <QObject>
#include <functional>
#include <memory>

class QSocketNotifier;

namespace tarvo::qtplatform {

class ReadinessWatch final : public QObject {
 public:
  struct Hooks {
    std::function<int()> handle;
    std::function<void()> on_readable;
    std::function<void()> settle;
  };

  /// Needs the thread's event dispatcher (a QCoreApplication made before).
  explicit ReadinessWatch(Hooks hooks, QObject* parent = nullptr);
  ~ReadinessWatch() override;

  /// The descriptor watched now; -1 when none.
  int Watched() const;

 private:
  void BeforeSleep();
  void Readable();

  Hooks hooks_;
  std::unique_ptr<QSocketNotifier> notifier_;
};

}  // namespace tarvo::qtplatform
