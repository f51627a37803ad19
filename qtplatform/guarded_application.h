#pragma once
// GuardedApplication: a QApplication that shows an error escaping an event handler in a message
// box and goes on, instead of ending the program with it.

#include <QApplication>

namespace tarvo::qtplatform {

class GuardedApplication final : public QApplication {
 public:
  using QApplication::QApplication;
  bool notify(QObject* receiver, QEvent* event) override;
};

}  // namespace tarvo::qtplatform
