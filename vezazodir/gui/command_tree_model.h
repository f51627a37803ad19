#pragma once
// CommandTreeModel: the items of the command directory (`CmdDir`) for a QTreeView. It forwards the
// core tree's change announcements one to one, and implements drag and drop by asking the core
// which drops are allowed and letting CommandDirectory::Drop move the item. Only items of this
// very tree can be dropped; a drop must land on an item.

#include <QAbstractItemModel>
#include <QIcon>

#include "vezazodir/main/command_directory.h"

namespace tarvo::vezazodir {

class CommandTreeModel final : public QAbstractItemModel, private CommandTreeObserver {
  Q_OBJECT

 public:
  /// Observes `directory`'s tree; the directory must outlive the model.
  explicit CommandTreeModel(CommandDirectory& directory, QObject* parent = nullptr);
  ~CommandTreeModel() override;

  static constexpr const char* kMimeType = "application/x-tarvo-command-item";

  CommandDirectory& directory() const { return directory_; }
  DirectoryItem* ItemOf(const QModelIndex& index) const;
  QModelIndex IndexOf(const DirectoryItem* item) const;

  QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
  QModelIndex parent(const QModelIndex& child) const override;
  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;

  Qt::DropActions supportedDragActions() const override;
  Qt::DropActions supportedDropActions() const override;
  QStringList mimeTypes() const override;
  QMimeData* mimeData(const QModelIndexList& indexes) const override;
  bool canDropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                       const QModelIndex& parent) const override;
  bool dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                    const QModelIndex& parent) override;

 private:
  /// The dragged item of `data` when it is an item of this tree; null otherwise.
  DirectoryItem* DraggedItem(const QMimeData* data) const;
  /// The item a drop at (row, parent) lands on; null for a drop between items or on empty space.
  DirectoryItem* DropTarget(int row, const QModelIndex& parent) const;

  void BeginInsert(DirectoryItem* parent, int row) override;
  void EndInsert() override;
  void BeginRemove(DirectoryItem* parent, int row) override;
  void EndRemove() override;
  void BeginMove(DirectoryItem* from_parent, int from_row, DirectoryItem* to_parent,
                 int to_row) override;
  void EndMove() override;
  void BeginReset() override;
  void EndReset() override;

  CommandDirectory& directory_;
  QIcon command_icon_;
  QIcon folder_icon_;
};

}  // namespace tarvo::vezazodir
