// The reference of the GUI benchmarks: an empty Qt window that, like a Tarvo program started with
// `--exit-when-shown`, prints "shown <steady clock ns> <w>x<h>" at its first paint and closes.
//
//   bench_bare_window                     a main window of the workbench's size
//   bench_bare_window --dialog WxH        a dialog of that size (the panel's reference)
//   bench_bare_window ... --stay          stays open after the first paint (idle CPU reference)

#include <QApplication>
#include <QDialog>
#include <QMainWindow>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <cstring>

namespace {

template <typename Window>
class Bare final : public Window {
 public:
  explicit Bare(bool stay) : stay_(stay) {}

 protected:
  bool event(QEvent* event) override {
    if (event->type() == QEvent::Paint && !reported_) {
      reported_ = true;
      const auto now = std::chrono::steady_clock::now().time_since_epoch();
      std::printf(
          "shown %lld %dx%d\n",
          static_cast<long long>(std::chrono::duration_cast<std::chrono::nanoseconds>(now).count()),
          this->width(), this->height());
      std::fflush(stdout);
      if (!stay_) QTimer::singleShot(0, this, &QWidget::close);
    }
    return Window::event(event);
  }

 private:
  bool stay_;
  bool reported_ = false;
};

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  bool stay = false;
  int width = 0;
  int height = 0;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--stay") == 0) stay = true;
    if (std::strcmp(argv[i], "--dialog") == 0 && i + 1 < argc) {
      std::sscanf(argv[++i], "%dx%d", &width, &height);
    }
  }
  if (width > 0 && height > 0) {
    Bare<QDialog> dialog(stay);
    dialog.resize(width, height);
    dialog.show();
    return QApplication::exec();
  }
  Bare<QMainWindow> window(stay);
  window.resize(776, 447);
  window.show();
  return QApplication::exec();
}
