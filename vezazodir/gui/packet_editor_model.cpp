#include "vezazodir/gui/packet_editor_model.h"

#include "qtplatform/qt_text.h"

namespace tarvo::vezazodir {

using qtplatform::FromUtf8;

PacketEditorModel::PacketEditorModel(PacketEditor& editor, QObject* parent)
    : QAbstractTableModel(parent), editor_(editor) {
  editor_.SetCellsChanged([this](int first, int last) {
    emit dataChanged(index(kHexRow, first), index(kCharRow, last), {Qt::DisplayRole, Qt::EditRole});
  });
}

PacketEditorModel::~PacketEditorModel() {
  editor_.SetCellsChanged({});
}

int PacketEditorModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : kEditorRows;
}

int PacketEditorModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : kEditorColumns;
}

QVariant PacketEditorModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || !checkIndex(index, CheckIndexOption::IndexIsValid)) return {};
  switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole: return FromUtf8(editor_.Text(index.column(), index.row()));
    case Qt::TextAlignmentRole: return QVariant::fromValue(Qt::AlignCenter);
    default: break;
  }
  return {};
}

Qt::ItemFlags PacketEditorModel::flags(const QModelIndex& index) const {
  if (!index.isValid() || !checkIndex(index, CheckIndexOption::IndexIsValid))
    return Qt::NoItemFlags;
  return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable;
}

}  // namespace tarvo::vezazodir
