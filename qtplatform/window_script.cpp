#include "qtplatform/window_script.h"

#include <QApplication>
#include <QEvent>
#include <QImage>
#include <QTimer>
#include <chrono>
#include <cstdio>

namespace tarvo::qtplatform {

WindowScript::WindowScript(QWidget& window, WindowScriptOptions options)
    : QObject(&window), window_(window), options_(std::move(options)) {
  if (options_.exit_when_shown) window_.installEventFilter(this);
}

bool WindowScript::eventFilter(QObject* watched, QEvent* event) {
  // The first paint is when the user first sees the window.
  if (watched == &window_ && event->type() == QEvent::Paint && !shown_reported_) {
    shown_reported_ = true;
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    // The size lets a benchmark build a reference window as large as this one.
    std::printf(
        "shown %lld %dx%d\n",
        static_cast<long long>(std::chrono::duration_cast<std::chrono::nanoseconds>(now).count()),
        window_.width(), window_.height());
    std::fflush(stdout);
    QTimer::singleShot(0, this, &WindowScript::Finish);
  }
  return QObject::eventFilter(watched, event);
}

void WindowScript::Run() {
  if (!options_.screenshot.isEmpty()) {
    QTimer::singleShot(options_.screenshot_delay_ms, this, &WindowScript::SaveScreenshot);
  }
}

void WindowScript::SaveScreenshot() {
  const QImage image = window_.grab().toImage();
  if (!image.save(options_.screenshot)) {
    std::fprintf(stderr, "%s: could not write %s\n", options_.program.toLocal8Bit().constData(),
                 options_.screenshot.toLocal8Bit().constData());
    QApplication::exit(1);
    return;
  }
  Finish();
}

void WindowScript::Finish() {
  if (options_.finish) {
    options_.finish();
  } else {
    window_.close();
  }
}

}  // namespace tarvo::qtplatform
