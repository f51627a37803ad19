#include "vezazodir/gui/traffic_log_view.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QStyledItemDelegate>
#include <algorithm>

#include "vezazodir/gui/traffic_log_model.h"

namespace tarvo::vezazodir {
namespace {

// Decoded lines can be long; the list scrolls sideways over a fixed 17000 pixels, as wide as the
// longest line a packet of 340 bytes gives, instead of measuring every line.
constexpr int kScrollExtent = 17000;

class WideLineDelegate final : public QStyledItemDelegate {
 public:
  explicit WideLineDelegate(QWidget* view) : QStyledItemDelegate(view) {
    // The narrowest characters a line holds, so a cut line still reaches the right edge.
    const QFontMetrics metrics(view->font());
    narrowest_ = metrics.averageCharWidth();
    for (const QChar c : QStringLiteral(" ,.:;!|'il1()[]")) {
      narrowest_ = std::min(narrowest_, metrics.horizontalAdvance(c));
    }
    narrowest_ = std::max(narrowest_, 1);
  }

  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    return {kScrollExtent, QStyledItemDelegate::sizeHint(option, index).height()};
  }

  // A decoded line can be hundreds of characters long and only its start is in view. Laying out
  // just the part that can show keeps painting cheap while a flood repaints the list many times a
  // second.
  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override {
    QStyleOptionViewItem item = option;
    initStyleOption(&item, index);
    const auto* view = qobject_cast<const QAbstractItemView*>(option.widget);
    if (view != nullptr) {
      const int visible = view->viewport()->width() - option.rect.x();
      const qsizetype room = visible / narrowest_ + 2;
      if (item.text.size() > room) item.text.truncate(room);
    }
    const QStyle* style = view != nullptr ? view->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &item, painter, option.widget);
  }

 private:
  int narrowest_ = 1;
};

bool IsCopyKey(const QKeyEvent& event) {
  const Qt::KeyboardModifiers modifiers =
      event.modifiers() & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier);
  return modifiers == Qt::ControlModifier &&
         (event.key() == Qt::Key_C || event.key() == Qt::Key_Insert);
}

bool IsCopyAllKey(const QKeyEvent& event) {
  const Qt::KeyboardModifiers modifiers =
      event.modifiers() & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier);
  return modifiers == Qt::ControlModifier && event.key() == Qt::Key_A;
}

}  // namespace

TrafficLogView::TrafficLogView(TrafficLog& log, platform::Clipboard& clipboard, QWidget* parent)
    : QListView(parent),
      log_(log),
      clipboard_(clipboard),
      model_(new TrafficLogModel(log, this)),
      menu_(new QMenu(this)) {
  setObjectName(QStringLiteral("TlLog"));
  setModel(model_);
  setItemDelegate(new WideLineDelegate(this));
  setUniformItemSizes(true);  // one measured row lays out all of them
  setSelectionMode(QAbstractItemView::SingleSelection);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);

  menu_->setObjectName(QStringLiteral("PopupMenu_TlLog"));
  interpret_ = AddAction("InterpretTraffic", tr("&Interpret Traffic"), true);
  menu_->addSeparator();
  QAction* clear = AddAction("Clearlog1", tr("&Clear log"), false);
  menu_->addSeparator();
  ascii_ = AddAction("SavelogtofileASCII", tr("&Save log to file (ASCII)"), true);
  menu_->addSeparator();
  send_binary_ = AddAction("Sendbinaryfile", tr("S&end binary file"), false);
  binary_rx_ = AddAction("SaveRxdatainbinaryfile", tr("S&ave Rx data in binary file"), true);

  connect(interpret_, &QAction::triggered, this, [this](bool on) { log_.SetInterpretTraffic(on); });
  connect(clear, &QAction::triggered, this, [this] {
    log_.Clear();
    model_->CatchUp();
  });
  connect(ascii_, &QAction::triggered, this,
          [this](bool on) { ascii_->setChecked(log_.SetAsciiLog(on)); });
  connect(binary_rx_, &QAction::triggered, this,
          [this](bool on) { binary_rx_->setChecked(log_.SetBinaryRxFile(on)); });
  connect(send_binary_, &QAction::triggered, this, &TrafficLogView::sendBinaryFileRequested);
  connect(menu_, &QMenu::aboutToShow, this, &TrafficLogView::RefreshChecks);
  RefreshChecks();
}

QAction* TrafficLogView::AddAction(const char* name, const QString& text, bool checkable) {
  QAction* action = menu_->addAction(text);
  action->setObjectName(QLatin1String(name));
  action->setCheckable(checkable);
  return action;
}

void TrafficLogView::RefreshChecks() {
  interpret_->setChecked(log_.InterpretTraffic());
  ascii_->setChecked(log_.AsciiLogOn());
  binary_rx_->setChecked(log_.BinaryRxOn());
}

int TrafficLogView::SelectedLogIndex() const {
  const QModelIndexList selected = selectionModel()->selectedIndexes();
  return selected.isEmpty() ? -1 : model_->LogIndex(selected.front().row());
}

void TrafficLogView::keyPressEvent(QKeyEvent* event) {
  if (IsCopyKey(*event)) {
    if (log_.CopyLine(SelectedLogIndex(), clipboard_)) event->accept();
    return;
  }
  if (IsCopyAllKey(*event)) {
    log_.CopyAll(clipboard_);
    event->accept();
    return;
  }
  // Typing would jump to a line starting with the letter; the list has no use for that.
  const QString text = event->text();
  if (!text.isEmpty() && text.front().isPrint()) {
    event->accept();
    return;
  }
  QListView::keyPressEvent(event);
}

void TrafficLogView::contextMenuEvent(QContextMenuEvent* event) {
  menu_->exec(event->globalPos());
}

}  // namespace tarvo::vezazodir
