#include "vezazodir/main/command_tree.h"

#include <algorithm>
#include <cassert>

namespace tarvo::vezazodir {

std::vector<std::unique_ptr<DirectoryItem>>& CommandTree::ListOf(DirectoryItem* parent) {
  return parent == nullptr ? top_ : parent->children_;
}

const std::vector<std::unique_ptr<DirectoryItem>>& CommandTree::ListOf(
    const DirectoryItem* parent) const {
  return parent == nullptr ? top_ : parent->children_;
}

std::size_t CommandTree::RowCount(const DirectoryItem* parent) const {
  return ListOf(parent).size();
}

DirectoryItem* CommandTree::At(const DirectoryItem* parent, std::size_t row) const {
  const auto& list = ListOf(parent);
  return row < list.size() ? list[row].get() : nullptr;
}

int CommandTree::RowOf(const DirectoryItem& item) const {
  const auto& list = ListOf(item.parent());
  const auto it = std::find_if(list.begin(), list.end(),
                               [&item](const auto& entry) { return entry.get() == &item; });
  assert(it != list.end());
  return static_cast<int>(it - list.begin());
}

std::vector<DirectoryItem*> CommandTree::Items() const {
  std::vector<DirectoryItem*> items;
  for (const auto& top : top_) {
    items.push_back(top.get());
    for (const auto& child : top->children_) items.push_back(child.get());
  }
  return items;
}

DirectoryItem* CommandTree::FindCommand(std::string_view path) const {
  for (const auto& top : top_) {
    if (!top->IsFolder()) {
      if (top->name() == path) return top.get();
      continue;
    }
    const std::string& folder = top->name();
    if (path.size() <= folder.size() || path.substr(0, folder.size()) != folder ||
        path[folder.size()] != '/') {
      continue;
    }
    const std::string_view name = path.substr(folder.size() + 1);
    for (const auto& child : top->children_) {
      if (child->name() == name) return child.get();
    }
  }
  return nullptr;
}

DirectoryItem* CommandTree::Insert(DirectoryItem* parent, std::size_t row, ItemKind kind,
                                   std::string name, std::vector<uint8_t> bytes) {
  assert(parent == nullptr || (parent->IsFolder() && kind == ItemKind::kCommand));
  auto& list = ListOf(parent);
  row = std::min(row, list.size());
  auto item = std::make_unique<DirectoryItem>(kind, std::move(name), std::move(bytes));
  item->parent_ = parent;
  DirectoryItem* added = item.get();
  if (observer_) observer_->BeginInsert(parent, static_cast<int>(row));
  list.insert(list.begin() + static_cast<std::ptrdiff_t>(row), std::move(item));
  if (observer_) observer_->EndInsert();
  return added;
}

DirectoryItem* CommandTree::Append(DirectoryItem* parent, ItemKind kind, std::string name,
                                   std::vector<uint8_t> bytes) {
  return Insert(parent, RowCount(parent), kind, std::move(name), std::move(bytes));
}

void CommandTree::Remove(DirectoryItem* item) {
  DirectoryItem* parent = item->parent();
  auto& list = ListOf(parent);
  const int row = RowOf(*item);
  if (observer_) observer_->BeginRemove(parent, row);
  list.erase(list.begin() + row);
  if (observer_) observer_->EndRemove();
}

void CommandTree::Move(DirectoryItem* item, DirectoryItem* parent, std::size_t row) {
  assert(parent == nullptr || (parent->IsFolder() && !item->IsFolder()));
  DirectoryItem* from_parent = item->parent();
  auto& from = ListOf(from_parent);
  auto& to = ListOf(parent);
  const auto from_row = static_cast<std::size_t>(RowOf(*item));
  row = std::min(row, to.size());
  if (from_parent == parent && (row == from_row || row == from_row + 1)) return;
  if (observer_) {
    observer_->BeginMove(from_parent, static_cast<int>(from_row), parent, static_cast<int>(row));
  }
  std::unique_ptr<DirectoryItem> owned = std::move(from[from_row]);
  from.erase(from.begin() + static_cast<std::ptrdiff_t>(from_row));
  if (from_parent == parent && row > from_row) --row;
  owned->parent_ = parent;
  to.insert(to.begin() + static_cast<std::ptrdiff_t>(row), std::move(owned));
  if (observer_) observer_->EndMove();
}

void CommandTree::Clear() {
  if (observer_) observer_->BeginReset();
  top_.clear();
  if (observer_) observer_->EndReset();
}

}  // namespace tarvo::vezazodir
