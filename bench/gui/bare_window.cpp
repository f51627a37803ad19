// The reference for the start-up benchmark: an empty Qt main window of the workbench's size that,
// like `TarvoVezazodir --exit-when-shown`, prints "shown <steady clock ns>" at its first paint and
// closes.

#include <QApplication>
#include <QMainWindow>
#include <QTimer>
#include <chrono>
#include <cstdio>

namespace {

class BareWindow final : public QMainWindow {
 protected:
  bool event(QEvent* event) override {
    if (event->type() == QEvent::Paint && !reported_) {
      reported_ = true;
      const auto now = std::chrono::steady_clock::now().time_since_epoch();
      std::printf("shown %lld\n",
                  static_cast<long long>(
                      std::chrono::duration_cast<std::chrono::nanoseconds>(now).count()));
      std::fflush(stdout);
      QTimer::singleShot(0, this, &QWidget::close);
    }
    return QMainWindow::event(event);
  }

 private:
  bool reported_ = false;
};

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  BareWindow window;
  window.resize(776, 447);
  window.show();
  return QApplication::exec();
}
