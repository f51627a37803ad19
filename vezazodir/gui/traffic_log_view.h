#pragma once
// TrafficLogView (`TlLog`): the list of log lines with its context menu `PopupMenu_TlLog` and its
// copy keys. The lines, the files and the copy rules belong to the core's TrafficLog; the menu's
// check marks are read back from it each time the menu opens, so a file the core closed after a
// write failure shows unchecked.

#include <QListView>

#include "platform/user_dialogs.h"
#include "vezazodir/main/traffic_log.h"

class QAction;
class QMenu;

namespace tarvo::vezazodir {

class TrafficLogModel;

class TrafficLogView final : public QListView {
  Q_OBJECT

 public:
  TrafficLogView(TrafficLog& log, platform::Clipboard& clipboard, QWidget* parent = nullptr);

  TrafficLogModel& logModel() const { return *model_; }
  QMenu& contextMenu() const { return *menu_; }
  /// Puts the check marks in line with the core (after start-up and shutdown changed it).
  void RefreshChecks();

 signals:
  /// "S&end binary file": the binary file sender, which comes with the tools.
  void sendBinaryFileRequested();

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  QAction* AddAction(const char* name, const QString& text, bool checkable);
  int SelectedLogIndex() const;

  TrafficLog& log_;
  platform::Clipboard& clipboard_;
  TrafficLogModel* model_;
  QMenu* menu_;
  QAction* interpret_;
  QAction* ascii_;
  QAction* send_binary_;
  QAction* binary_rx_;
};

}  // namespace tarvo::vezazodir
