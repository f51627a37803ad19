#pragma once
// ScriptedSession: what the command line can ask the running workbench to do without a user, for
// demonstrations, screenshots and start-up timing: send a command of the directory once the
// window is up, save a picture of the window, and end.

#include <QObject>
#include <QString>
#include <string>
#include <vector>

#include "qtplatform/window_script.h"
#include "vezazodir/main/command_tree.h"

namespace tarvo::vezazodir {

class TMainForm;

struct ScriptOptions {
  std::vector<std::string> send;   // --send: commands of the directory, in order
  QString screenshot;              // --screenshot: where the window's picture goes
  int screenshot_delay_ms = 1500;  // time for the answers to arrive and show
  int send_interval_ms = 250;      // between two commands
  bool exit_when_shown = false;    // --exit-when-shown: print "shown <ns>" and end
};

class ScriptedSession final : public QObject {
  Q_OBJECT

 public:
  ScriptedSession(TMainForm& form, ScriptOptions options);

  /// Call after the window was shown. The program's exit code is set through QApplication.
  void Run();

 private:
  void SendCommand(std::size_t which);

  TMainForm& form_;
  ScriptOptions options_;
  qtplatform::WindowScript* window_script_;
};

}  // namespace tarvo::vezazodir
