#pragma once
// PacketEditorModel: the cells of `StringGrid_SendString` (2 rows, 340 columns) as the core's
// PacketEditor holds them. Typing does not go through setData: the grid hands every keystroke's
// text to the core (which may move the cursor or empty the cell), and the model only reports which
// cells changed.

#include <QAbstractTableModel>

#include "vezazodir/main/packet_editor.h"

namespace tarvo::vezazodir {

class PacketEditorModel final : public QAbstractTableModel {
  Q_OBJECT

 public:
  /// Takes the editor's cells-changed callback; the editor must outlive the model.
  explicit PacketEditorModel(PacketEditor& editor, QObject* parent = nullptr);
  ~PacketEditorModel() override;

  PacketEditor& editor() const { return editor_; }

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;

 private:
  PacketEditor& editor_;
};

}  // namespace tarvo::vezazodir
