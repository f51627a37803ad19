#include "vezazodir/gui/command_tree_view.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QStyle>

#include "vezazodir/gui/command_tree_model.h"

namespace tarvo::vezazodir {

CommandTreeView::CommandTreeView(CommandDirectory& directory, QWidget* parent)
    : QTreeView(parent),
      directory_(directory),
      model_(new CommandTreeModel(directory, this)),
      menu_(new QMenu(this)) {
  setObjectName(QStringLiteral("CmdDir"));
  setModel(model_);
  header()->hide();
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setDragEnabled(true);
  setAcceptDrops(true);
  setDropIndicatorShown(true);
  // The model accepts only items of its own tree, so the view need not insist on being the source.
  setDragDropMode(QAbstractItemView::DragDrop);
  setDefaultDropAction(Qt::MoveAction);
  // Drops land on items only, never between them.
  setDragDropOverwriteMode(true);
  // Near the edges a drag scrolls by a line, as the tree's text height sets the margin.
  setAutoScroll(true);
  setAutoScrollMargin(fontMetrics().height());
  setExpandsOnDoubleClick(false);

  menu_->setObjectName(QStringLiteral("CmdDir_PopupMenu"));
  QAction* new_folder = menu_->addAction(tr("New Command Folder"));
  new_folder->setObjectName(QStringLiteral("NewCommandFolder"));
  QAction* remove = menu_->addAction(tr("Delete"));
  remove->setObjectName(QStringLiteral("Delete1"));
  connect(new_folder, &QAction::triggered, this, [this] { directory_.NewCommandFolder(); });
  connect(remove, &QAction::triggered, this, [this] { directory_.Delete(); });

  directory_.SetSelectionChanged([this](DirectoryItem* item) { FollowSelection(item); });
  connect(selectionModel(), &QItemSelectionModel::selectionChanged, this,
          &CommandTreeView::SelectionChanged);
  // A folder opens to show its commands whenever it gets some (a load, a drop, a saved command).
  connect(model_, &QAbstractItemModel::rowsInserted, this, [this](const QModelIndex& folder) {
    if (folder.isValid()) expand(folder);
  });
  connect(model_, &QAbstractItemModel::modelReset, this, &QTreeView::expandAll);
  expandAll();
}

CommandTreeView::~CommandTreeView() {
  directory_.SetSelectionChanged({});
}

void CommandTreeView::FollowSelection(DirectoryItem* item) {
  following_core_ = true;
  const QModelIndex index = model_->IndexOf(item);
  if (index.isValid()) {
    setCurrentIndex(index);
    scrollTo(index);
  } else {
    selectionModel()->clear();
  }
  following_core_ = false;
}

void CommandTreeView::SelectionChanged() {
  // The selection, not the current index: Qt makes the first item current when the tree gets the
  // keyboard focus, which must not replace what the editor holds.
  if (following_core_) return;
  const QModelIndexList selected = selectionModel()->selectedIndexes();
  directory_.Select(selected.isEmpty() ? nullptr : model_->ItemOf(selected.front()));
}

void CommandTreeView::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    event->accept();
    directory_.EnterKey();
    return;
  }
  QTreeView::keyPressEvent(event);
}

// Any button selects the item under the mouse (QTreeView does that), so the context menu acts on
// it; a click on empty space keeps the selection, as tree controls do.
void CommandTreeView::mouseReleaseEvent(QMouseEvent* event) {
  QTreeView::mouseReleaseEvent(event);
  if (event->button() == Qt::LeftButton) directory_.Click();
}

void CommandTreeView::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  directory_.DoubleClick();
  event->accept();
}

void CommandTreeView::contextMenuEvent(QContextMenuEvent* event) {
  menu_->exec(event->globalPos());
}

bool CommandTreeView::OnItemLabel(const QPoint& point) const {
  const QModelIndex index = indexAt(point);
  if (!index.isValid()) return false;
  const QRect cell = visualRect(index);
  const QString text = model_->data(index, Qt::DisplayRole).toString();
  const int icon = iconSize().isValid()
                       ? iconSize().width()
                       : style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, this);
  // The icon, the gaps around it and the text; the indentation in front of the cell counts too.
  const int label_end = cell.left() + icon + 8 + fontMetrics().horizontalAdvance(text);
  return point.x() <= label_end;
}

void CommandTreeView::dragMoveEvent(QDragMoveEvent* event) {
  QTreeView::dragMoveEvent(event);
  if (event->isAccepted() && !OnItemLabel(event->position().toPoint())) event->ignore();
}

void CommandTreeView::dropEvent(QDropEvent* event) {
  if (!OnItemLabel(event->position().toPoint())) {
    event->ignore();
    return;
  }
  QTreeView::dropEvent(event);
}

}  // namespace tarvo::vezazodir
