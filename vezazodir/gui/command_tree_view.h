#pragma once
// CommandTreeView (`CmdDir`): the command directory's tree with its context menu
// `CmdDir_PopupMenu`. Selection, clicks, double clicks, Enter and drops go to the core's
// CommandDirectory; when a rule changes the selection, the view follows.

#include <QTreeView>

#include "vezazodir/main/command_directory.h"

class QMenu;

namespace tarvo::vezazodir {

class CommandTreeModel;

class CommandTreeView final : public QTreeView {
  Q_OBJECT

 public:
  explicit CommandTreeView(CommandDirectory& directory, QWidget* parent = nullptr);
  ~CommandTreeView() override;

  CommandTreeModel& treeModel() const { return *model_; }
  QMenu& contextMenu() const { return *menu_; }

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  void FollowSelection(DirectoryItem* item);
  void SelectionChanged();
  /// True when `point` lies on an item's label or icon, or on the indentation in front of it.
  bool OnItemLabel(const QPoint& point) const;

  CommandDirectory& directory_;
  CommandTreeModel* model_;
  QMenu* menu_;
  bool following_core_ = false;
};

}  // namespace tarvo::vezazodir
