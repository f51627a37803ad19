#include "vezazodir/gui/packet_editor_grid.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QScrollBar>
#include <QStyledItemDelegate>

#include "qtplatform/qt_text.h"
#include "vezazodir/gui/deferred_messages.h"
#include "vezazodir/gui/packet_editor_model.h"

namespace tarvo::vezazodir {

using qtplatform::FromUtf8;
using qtplatform::ToUtf8;
namespace {

bool IsPasteKey(const QKeyEvent& event) {
  const Qt::KeyboardModifiers modifiers =
      event.modifiers() & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier);
  return (modifiers == Qt::ControlModifier && event.key() == Qt::Key_V) ||
         (modifiers == Qt::ShiftModifier && event.key() == Qt::Key_Insert);
}

// The cell editor: a bare line edit whose every keystroke goes to the core through the grid.
class CellDelegate final : public QStyledItemDelegate {
 public:
  explicit CellDelegate(PacketEditorGrid& grid) : QStyledItemDelegate(&grid), grid_(grid) {}

  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& /*option*/,
                        const QModelIndex& index) const override {
    auto* line = new QLineEdit(parent);
    line->setFrame(false);
    line->setAlignment(Qt::AlignCenter);
    line->setTextMargins(0, 0, 0, 0);
    const QPersistentModelIndex cell(index);
    QObject::connect(line, &QLineEdit::textEdited, line, [this, line, cell] {
      if (cell.isValid()) grid_.CellTextEdited(*line, cell);
    });
    return line;
  }

  // Control characters have no glyph; a dot shows that the cell holds one. The cell's text stays
  // the character itself.
  QString displayText(const QVariant& value, const QLocale& locale) const override {
    const QString text = value.toString();
    if (text.size() == 1 && (text.front().category() == QChar::Other_Control)) {
      return QStringLiteral("\u00B7");
    }
    return QStyledItemDelegate::displayText(value, locale);
  }

  // The core already has every keystroke; closing the editor has nothing left to write.
  void setModelData(QWidget* /*editor*/, QAbstractItemModel* /*model*/,
                    const QModelIndex& /*index*/) const override {}

  void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                            const QModelIndex& /*index*/) const override {
    editor->setGeometry(option.rect);
  }

 protected:
  bool eventFilter(QObject* object, QEvent* event) override {
    if (event->type() == QEvent::KeyPress) {
      if (auto* line = qobject_cast<QLineEdit*>(object);
          line != nullptr && grid_.CellKeyPressed(*line, *static_cast<QKeyEvent*>(event))) {
        return true;
      }
    }
    return QStyledItemDelegate::eventFilter(object, event);
  }

 private:
  PacketEditorGrid& grid_;
};

}  // namespace

PacketEditorGrid::PacketEditorGrid(PacketEditor& editor, DeferredMessages& messages,
                                   QWidget* parent)
    : QTableView(parent),
      editor_(editor),
      messages_(messages),
      model_(new PacketEditorModel(editor, this)),
      menu_(new QMenu(this)) {
  setObjectName(QStringLiteral("StringGrid_SendString"));
  setModel(model_);
  setItemDelegate(new CellDelegate(*this));
  horizontalHeader()->hide();
  verticalHeader()->hide();
  horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  horizontalHeader()->setMinimumSectionSize(kColumnWidth);
  verticalHeader()->setMinimumSectionSize(kRowHeight);
  horizontalHeader()->setDefaultSectionSize(kColumnWidth);
  verticalHeader()->setDefaultSectionSize(kRowHeight);
  setTextElideMode(Qt::ElideNone);
  setWordWrap(false);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setSelectionBehavior(QAbstractItemView::SelectItems);
  setEditTriggers(QAbstractItemView::AnyKeyPressed | QAbstractItemView::DoubleClicked |
                  QAbstractItemView::EditKeyPressed);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  setHorizontalScrollMode(QAbstractItemView::ScrollPerItem);
  setFixedHeight(2 * kRowHeight + 2 * frameWidth() + horizontalScrollBar()->sizeHint().height());
  setStyleSheet(QStringLiteral("QTableView::item { padding: 0px; }"));

  menu_->setObjectName(QStringLiteral("PopupMenu_Input"));
  QAction* paste = menu_->addAction(tr("Paste"));
  paste->setObjectName(QStringLiteral("Paste1"));
  connect(paste, &QAction::triggered, this, [this] { editor_.Paste(); });

  editor_.SetCursorMoved([this](int column, int row) { FollowCursor(column, row); });
  connect(qApp, &QApplication::focusChanged, this, &PacketEditorGrid::FocusChanged);
  FollowCursor(editor_.CursorColumn(), editor_.CursorRow());
}

PacketEditorGrid::~PacketEditorGrid() {
  editor_.SetCursorMoved({});
}

bool PacketEditorGrid::Contains(const QWidget* widget) const {
  return widget != nullptr && (widget == this || isAncestorOf(widget));
}

void PacketEditorGrid::FocusChanged(QWidget* old_widget, QWidget* new_widget) {
  // Leaving means another control of this window takes the focus; a message box or another
  // window coming up in front does not make the grid lose its place.
  if (Contains(old_widget) && new_widget != nullptr && !Contains(new_widget) &&
      new_widget->window() == window()) {
    editor_.LeaveGrid();
  }
}

void PacketEditorGrid::FollowCursor(int column, int row) {
  const QModelIndex cell = model_->index(row, column);
  if (!cell.isValid()) return;
  following_core_ = true;
  setCurrentIndex(cell);
  following_core_ = false;
  scrollTo(cell);
}

void PacketEditorGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
  QTableView::currentChanged(current, previous);
  if (!following_core_ && current.isValid()) editor_.SetCursor(current.column(), current.row());
}

void PacketEditorGrid::CellTextEdited(QLineEdit& line, const QModelIndex& index) {
  const QPointer<QLineEdit> guard(&line);
  {
    // The line edit's key press is on the stack: a box now would delete the editor under it.
    const DeferredMessages::Scope later(messages_);
    editor_.EditCell(index.column(), index.row(), ToUtf8(line.text()));
  }
  // The core may have emptied the cell (a wrong hex pair) while the editor is still open on it.
  if (guard.isNull() || !line.isVisible()) return;
  const QString now = FromUtf8(editor_.Text(index.column(), index.row()));
  if (line.text() != now) line.setText(now);
}

bool PacketEditorGrid::HandleGridKey(QKeyEvent& event, int row) {
  if (IsPasteKey(event)) {
    editor_.Paste();
    return true;
  }
  if (event.key() == Qt::Key_Delete && event.modifiers() == Qt::NoModifier) {
    editor_.DeleteToEnd();
    return true;
  }
  const QString text = event.text();
  if (!text.isEmpty() && text.front().isPrint()) {
    const char32_t key = text.front().unicode();
    if (!PacketEditor::KeyPasses(row, key)) return true;  // dropped
  }
  return false;
}

bool PacketEditorGrid::CellKeyPressed(QLineEdit& line, QKeyEvent& event) {
  const QModelIndex cell = currentIndex();
  {
    const DeferredMessages::Scope later(messages_);  // a refused paste, as in CellTextEdited
    if (!HandleGridKey(event, cell.isValid() ? cell.row() : kHexRow)) return false;
  }
  // A paste or Delete rewrote the cells behind the editor; close it so they show.
  if (IsPasteKey(event) || event.key() == Qt::Key_Delete) {
    closeEditor(&line, QAbstractItemDelegate::NoHint);
    setFocus();
  }
  return true;
}

void PacketEditorGrid::keyPressEvent(QKeyEvent* event) {
  const QModelIndex cell = currentIndex();
  if (state() != QAbstractItemView::EditingState &&
      HandleGridKey(*event, cell.isValid() ? cell.row() : kHexRow)) {
    event->accept();
    return;
  }
  QTableView::keyPressEvent(event);
}

void PacketEditorGrid::mousePressEvent(QMouseEvent* event) {
  setFocus(Qt::MouseFocusReason);
  if (event->button() != Qt::LeftButton) return;
  const QModelIndex cell = indexAt(event->position().toPoint());
  if (!cell.isValid()) return;
  editor_.ClickCell(cell.column(), cell.row());
  FollowCursor(editor_.CursorColumn(), editor_.CursorRow());
}

void PacketEditorGrid::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && currentIndex().isValid()) edit(currentIndex());
}

void PacketEditorGrid::contextMenuEvent(QContextMenuEvent* event) {
  menu_->exec(event->globalPos());
}

}  // namespace tarvo::vezazodir
