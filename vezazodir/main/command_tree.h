#pragma once
// CommandTree: the items of the command directory (CmdDir), two levels deep. Top-level items are
// commands or folders; a folder holds commands only. Items are owned by the tree and keep their
// address while they exist (also across moves), so a Qt model can use them as internal pointers.
//
// Every structural change is announced to the observer before and after it, in the terms of
// QAbstractItemModel's begin/end calls, so a model forwards them one to one.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tarvo::vezazodir {

/// The most bytes a command holds (the CommandRecord's room).
inline constexpr std::size_t kMaxCommandBytes = 340;

enum class ItemKind : uint8_t { kCommand = 0, kFolder = 1 };  // the item's image index

class DirectoryItem {
 public:
  DirectoryItem(ItemKind kind, std::string name, std::vector<uint8_t> bytes = {})
      : kind_(kind), name_(std::move(name)), bytes_(std::move(bytes)) {}

  ItemKind kind() const { return kind_; }
  bool IsFolder() const { return kind_ == ItemKind::kFolder; }
  const std::string& name() const { return name_; }
  /// A command's bytes (at most 340); empty for a folder.
  const std::vector<uint8_t>& bytes() const { return bytes_; }
  /// The folder holding this command; null at the top level.
  DirectoryItem* parent() const { return parent_; }
  /// 0 at the top level, 1 inside a folder.
  int level() const { return parent_ == nullptr ? 0 : 1; }
  /// A folder's commands, in order.
  std::size_t ChildCount() const { return children_.size(); }
  DirectoryItem* Child(std::size_t row) const { return children_[row].get(); }

 private:
  friend class CommandTree;
  ItemKind kind_;
  std::string name_;
  std::vector<uint8_t> bytes_;
  DirectoryItem* parent_ = nullptr;
  std::vector<std::unique_ptr<DirectoryItem>> children_;
};

/// Told about each change; `parent` null means the top level. Rows are as in QAbstractItemModel.
class CommandTreeObserver {
 public:
  virtual ~CommandTreeObserver() = default;
  virtual void BeginInsert(DirectoryItem* parent, int row) = 0;
  virtual void EndInsert() = 0;
  virtual void BeginRemove(DirectoryItem* parent, int row) = 0;
  virtual void EndRemove() = 0;
  /// `to_row` counts in the destination's rows before the move (beginMoveRows' destinationChild).
  virtual void BeginMove(DirectoryItem* from_parent, int from_row, DirectoryItem* to_parent,
                         int to_row) = 0;
  virtual void EndMove() = 0;
  virtual void BeginReset() = 0;
  virtual void EndReset() = 0;
};

class CommandTree {
 public:
  CommandTree() = default;
  CommandTree(const CommandTree&) = delete;
  CommandTree& operator=(const CommandTree&) = delete;

  void SetObserver(CommandTreeObserver* observer) { observer_ = observer; }

  bool empty() const { return top_.empty(); }
  std::size_t TopCount() const { return top_.size(); }
  DirectoryItem* Top(std::size_t row) const { return top_[row].get(); }
  /// Rows under `parent` (null: the top level).
  std::size_t RowCount(const DirectoryItem* parent) const;
  DirectoryItem* At(const DirectoryItem* parent, std::size_t row) const;
  /// The item's row under its parent.
  int RowOf(const DirectoryItem& item) const;
  /// Every item in tree order (a folder, then its commands).
  std::vector<DirectoryItem*> Items() const;
  /// The command a user names as "NAME" (top level) or "FOLDER/NAME", first in tree order; null
  /// when there is none. The whole text is compared, so names that hold a '/' themselves are found
  /// too.
  DirectoryItem* FindCommand(std::string_view path) const;

  /// Inserts a new item under `parent` (null: top level; else a folder, and only commands go
  /// there) at `row` (clamped to the end). Returns the new item.
  DirectoryItem* Insert(DirectoryItem* parent, std::size_t row, ItemKind kind, std::string name,
                        std::vector<uint8_t> bytes = {});
  DirectoryItem* Append(DirectoryItem* parent, ItemKind kind, std::string name,
                        std::vector<uint8_t> bytes = {});
  /// Removes the item (a folder with its commands).
  void Remove(DirectoryItem* item);
  /// Moves the item to `row` of `parent`, where `row` counts the rows before the move. Nothing
  /// happens (and nothing is announced) when the item would stay where it is.
  void Move(DirectoryItem* item, DirectoryItem* parent, std::size_t row);
  void Clear();

 private:
  std::vector<std::unique_ptr<DirectoryItem>>& ListOf(DirectoryItem* parent);
  const std::vector<std::unique_ptr<DirectoryItem>>& ListOf(const DirectoryItem* parent) const;

  std::vector<std::unique_ptr<DirectoryItem>> top_;
  CommandTreeObserver* observer_ = nullptr;
};

}  // namespace tarvo::vezazodir
