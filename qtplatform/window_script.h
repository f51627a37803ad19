#pragma once
// WindowScript: what a scripted run of a Qt program asks of its main window: print when it is
// first painted and close (start-up timing), or save a picture of it after a delay and close.

#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>

namespace tarvo::qtplatform {

struct WindowScriptOptions {
  QString program;                 // named in error messages
  QString screenshot;              // --screenshot: where the window's picture goes; empty: none
  int screenshot_delay_ms = 1500;  // time for answers to arrive and show
  bool exit_when_shown = false;    // --exit-when-shown: print "shown <ns> <w>x<h>" and close
  /// How the script ends the window; empty: close it as the user would.
  std::function<void()> finish;
};

class WindowScript final : public QObject {
  Q_OBJECT

 public:
  /// Watches `window` from now on; the script ends with the window.
  WindowScript(QWidget& window, WindowScriptOptions options);

  /// Call after the window was shown: schedules the picture. A picture that cannot be written ends
  /// the event loop with exit code 1.
  void Run();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void SaveScreenshot();
  void Finish();

  QWidget& window_;
  WindowScriptOptions options_;
  bool shown_reported_ = false;
};

}  // namespace tarvo::qtplatform
