#pragma once
// PacketEditorGrid (`StringGrid_SendString`): the hex/character byte grid. It shows the core's
// PacketEditor and hands it every user action: keystrokes in a cell (each one, as the cell's new
// text), clicks, leaving the grid, Delete and paste. Where the core moves the cursor, the grid
// follows.

#include <QTableView>

#include "vezazodir/main/packet_editor.h"

class QLineEdit;
class QMenu;

namespace tarvo::vezazodir {

class DeferredMessages;
class PacketEditorModel;

class PacketEditorGrid final : public QTableView {
  Q_OBJECT

 public:
  /// `messages` must be the dialogs `editor` shows its messages through: while a cell editor
  /// handles a key, they wait for the event loop.
  PacketEditorGrid(PacketEditor& editor, DeferredMessages& messages, QWidget* parent = nullptr);
  ~PacketEditorGrid() override;

  PacketEditorModel& editorModel() const { return *model_; }
  QMenu& contextMenu() const { return *menu_; }

  /// From the cell editor: its text changed by the user.
  void CellTextEdited(QLineEdit& line, const QModelIndex& index);
  /// From the cell editor: a key pressed in it; true when the grid took it.
  bool CellKeyPressed(QLineEdit& line, QKeyEvent& event);

  static constexpr int kColumnWidth = 18;
  static constexpr int kRowHeight = 20;

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;

 private:
  /// A key the grid handles itself whether or not a cell is being edited; true when taken.
  bool HandleGridKey(QKeyEvent& event, int row);
  void FollowCursor(int column, int row);
  void FocusChanged(QWidget* old_widget, QWidget* new_widget);
  bool Contains(const QWidget* widget) const;

  PacketEditor& editor_;
  DeferredMessages& messages_;
  PacketEditorModel* model_;
  QMenu* menu_;
  bool following_core_ = false;  // the core moves the cursor: do not report the move back
};

}  // namespace tarvo::vezazodir
