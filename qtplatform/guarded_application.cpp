#include "qtplatform/guarded_application.h"

#include <QMessageBox>
#include <exception>

namespace tarvo::qtplatform {

bool GuardedApplication::notify(QObject* receiver, QEvent* event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (const std::exception& error) {
    QMessageBox::critical(activeWindow(), applicationName(), QString::fromUtf8(error.what()));
  } catch (...) {
    QMessageBox::critical(activeWindow(), applicationName(), tr("Unknown error"));
  }
  return false;
}

}  // namespace tarvo::qtplatform
