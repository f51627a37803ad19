#include "vezazodir/gui/command_tree_model.h"

#include <QDataStream>
#include <QIODevice>
#include <QMimeData>

#include "qtplatform/qt_text.h"
#include "vezazodir/gui/item_icons.h"

namespace tarvo::vezazodir {

using qtplatform::FromUtf8;
namespace {

// A drag carries the model's and the item's addresses; they are only ever compared with the items
// of this model's tree, never followed, so a drag from elsewhere cannot reach a stale item.
QByteArray EncodeDrag(const void* model, const DirectoryItem* item) {
  QByteArray bytes;
  QDataStream out(&bytes, QIODevice::WriteOnly);
  out << static_cast<quint64>(reinterpret_cast<quintptr>(model))
      << static_cast<quint64>(reinterpret_cast<quintptr>(item));
  return bytes;
}

}  // namespace

CommandTreeModel::CommandTreeModel(CommandDirectory& directory, QObject* parent)
    : QAbstractItemModel(parent),
      directory_(directory),
      command_icon_(CommandIcon()),
      folder_icon_(FolderIcon()) {
  directory_.tree().SetObserver(this);
}

CommandTreeModel::~CommandTreeModel() {
  directory_.tree().SetObserver(nullptr);
}

DirectoryItem* CommandTreeModel::ItemOf(const QModelIndex& index) const {
  return index.isValid() ? static_cast<DirectoryItem*>(index.internalPointer()) : nullptr;
}

QModelIndex CommandTreeModel::IndexOf(const DirectoryItem* item) const {
  if (item == nullptr) return {};
  return createIndex(directory_.tree().RowOf(*item), 0, const_cast<DirectoryItem*>(item));
}

QModelIndex CommandTreeModel::index(int row, int column, const QModelIndex& parent) const {
  if (column != 0 || row < 0 || row >= rowCount(parent)) return {};
  const DirectoryItem* holder = ItemOf(parent);
  return createIndex(row, 0, directory_.tree().At(holder, static_cast<std::size_t>(row)));
}

QModelIndex CommandTreeModel::parent(const QModelIndex& child) const {
  const DirectoryItem* item = ItemOf(child);
  return item == nullptr ? QModelIndex() : IndexOf(item->parent());
}

int CommandTreeModel::rowCount(const QModelIndex& parent) const {
  if (parent.isValid() && parent.column() != 0) return 0;
  return static_cast<int>(directory_.tree().RowCount(ItemOf(parent)));
}

int CommandTreeModel::columnCount(const QModelIndex& /*parent*/) const {
  return 1;
}

QVariant CommandTreeModel::data(const QModelIndex& index, int role) const {
  const DirectoryItem* item = ItemOf(index);
  if (item == nullptr) return {};
  switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole: return FromUtf8(item->name());
    case Qt::DecorationRole: return item->IsFolder() ? folder_icon_ : command_icon_;
    default: break;
  }
  return {};
}

Qt::ItemFlags CommandTreeModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;  // no drops on empty space
  Qt::ItemFlags flags =
      Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled | Qt::ItemIsDropEnabled;
  if (!ItemOf(index)->IsFolder()) flags |= Qt::ItemNeverHasChildren;
  return flags;
}

Qt::DropActions CommandTreeModel::supportedDragActions() const {
  return Qt::MoveAction;
}

Qt::DropActions CommandTreeModel::supportedDropActions() const {
  return Qt::MoveAction;
}

QStringList CommandTreeModel::mimeTypes() const {
  return {QLatin1String(kMimeType)};
}

QMimeData* CommandTreeModel::mimeData(const QModelIndexList& indexes) const {
  if (indexes.size() != 1 || ItemOf(indexes.front()) == nullptr) return nullptr;
  auto* data = new QMimeData;
  data->setData(QLatin1String(kMimeType), EncodeDrag(this, ItemOf(indexes.front())));
  return data;
}

DirectoryItem* CommandTreeModel::DraggedItem(const QMimeData* data) const {
  if (data == nullptr || !data->hasFormat(QLatin1String(kMimeType))) return nullptr;
  QDataStream in(data->data(QLatin1String(kMimeType)));
  quint64 model = 0;
  quint64 address = 0;
  in >> model >> address;
  if (in.status() != QDataStream::Ok || model != reinterpret_cast<quintptr>(this)) return nullptr;
  for (DirectoryItem* item : directory_.tree().Items()) {
    if (reinterpret_cast<quintptr>(item) == address) return item;
  }
  return nullptr;
}

DirectoryItem* CommandTreeModel::DropTarget(int row, const QModelIndex& parent) const {
  // Dropped on an item, a view passes that item as the parent and no row.
  return row == -1 ? ItemOf(parent) : nullptr;
}

bool CommandTreeModel::canDropMimeData(const QMimeData* data, Qt::DropAction action, int row,
                                       int /*column*/, const QModelIndex& parent) const {
  if (action != Qt::MoveAction) return false;
  const DirectoryItem* dragged = DraggedItem(data);
  const DirectoryItem* target = DropTarget(row, parent);
  return dragged != nullptr && target != nullptr && CommandDirectory::CanDrop(*dragged, *target);
}

bool CommandTreeModel::dropMimeData(const QMimeData* data, Qt::DropAction action, int row,
                                    int column, const QModelIndex& parent) {
  if (!canDropMimeData(data, action, row, column, parent)) return false;
  // The move happens here, announced by the tree; the view's removal of the dragged rows that
  // follows a move finds no removeRows and leaves the tree as it is.
  return directory_.Drop(*DraggedItem(data), *DropTarget(row, parent));
}

void CommandTreeModel::BeginInsert(DirectoryItem* parent, int row) {
  beginInsertRows(IndexOf(parent), row, row);
}
void CommandTreeModel::EndInsert() {
  endInsertRows();
}

void CommandTreeModel::BeginRemove(DirectoryItem* parent, int row) {
  beginRemoveRows(IndexOf(parent), row, row);
}
void CommandTreeModel::EndRemove() {
  endRemoveRows();
}

void CommandTreeModel::BeginMove(DirectoryItem* from_parent, int from_row, DirectoryItem* to_parent,
                                 int to_row) {
  beginMoveRows(IndexOf(from_parent), from_row, from_row, IndexOf(to_parent), to_row);
}
void CommandTreeModel::EndMove() {
  endMoveRows();
}

void CommandTreeModel::BeginReset() {
  beginResetModel();
}
void CommandTreeModel::EndReset() {
  endResetModel();
}

}  // namespace tarvo::vezazodir
