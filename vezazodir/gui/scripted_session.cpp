#include "vezazodir/gui/scripted_session.h"

#include <QTimer>
#include <cstdio>

#include "vezazodir/gui/command_tree_model.h"
#include "vezazodir/gui/command_tree_view.h"
#include "vezazodir/gui/main_form.h"

namespace tarvo::vezazodir {

ScriptedSession::ScriptedSession(TMainForm& form, ScriptOptions options)
    : QObject(&form),
      form_(form),
      options_(std::move(options)),
      window_script_(
          new qtplatform::WindowScript(form, {.program = QStringLiteral("TarvoVezazodir"),
                                              .screenshot = options_.screenshot,
                                              .screenshot_delay_ms = options_.screenshot_delay_ms,
                                              .exit_when_shown = options_.exit_when_shown,
                                              .finish = {}})) {}

void ScriptedSession::Run() {
  for (std::size_t i = 0; i < options_.send.size(); ++i) {
    QTimer::singleShot(static_cast<int>(i) * options_.send_interval_ms, this,
                       [this, i] { SendCommand(i); });
  }
  window_script_->Run();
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

}  // namespace tarvo::vezazodir
