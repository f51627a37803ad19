#include "vezazodir/gui/scripted_session.h"

#include <QApplication>
#include <QEvent>
#include <QImage>
#include <QTimer>
#include <chrono>
#include <cstdio>

#include "vezazodir/gui/command_tree_model.h"
#include "vezazodir/gui/command_tree_view.h"
#include "vezazodir/gui/main_form.h"

namespace tarvo::vezazodir {

ScriptedSession::ScriptedSession(TMainForm& form, ScriptOptions options)
    : QObject(&form), form_(form), options_(std::move(options)) {
  if (options_.exit_when_shown) form_.installEventFilter(this);
}

bool ScriptedSession::eventFilter(QObject* watched, QEvent* event) {
  // The first paint is when the user first sees the window.
  if (watched == &form_ && event->type() == QEvent::Paint && !shown_reported_) {
    shown_reported_ = true;
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    std::printf(
        "shown %lld\n",
        static_cast<long long>(std::chrono::duration_cast<std::chrono::nanoseconds>(now).count()));
    std::fflush(stdout);
    QTimer::singleShot(0, &form_, &QWidget::close);
  }
  return QObject::eventFilter(watched, event);
}

void ScriptedSession::Run() {
  for (std::size_t i = 0; i < options_.send.size(); ++i) {
    QTimer::singleShot(static_cast<int>(i) * options_.send_interval_ms, this,
                       [this, i] { SendCommand(i); });
  }
  if (!options_.screenshot.isEmpty()) {
    QTimer::singleShot(options_.screenshot_delay_ms, this, &ScriptedSession::SaveScreenshot);
  }
}

void ScriptedSession::SendCommand(std::size_t which) {
  CommandDirectory& directory = form_.app().directory();
  const std::string& path = options_.send[which];
  DirectoryItem* item = directory.tree().FindCommand(path);
  if (item == nullptr) {
    std::fprintf(stderr, "TarvoVezazodir: no command \"%s\" in the command directory\n",
                 path.c_str());
    return;
  }
  // As the user does it: select the command in the tree, then double click it.
  CommandTreeView& tree = form_.commandTree();
  tree.setCurrentIndex(tree.treeModel().IndexOf(item));
  directory.DoubleClick();
}

void ScriptedSession::SaveScreenshot() {
  const QImage image = form_.grab().toImage();
  if (!image.save(options_.screenshot)) {
    std::fprintf(stderr, "TarvoVezazodir: could not write %s\n",
                 options_.screenshot.toLocal8Bit().constData());
    QApplication::exit(1);
    return;
  }
  form_.close();
}

}  // namespace tarvo::vezazodir
