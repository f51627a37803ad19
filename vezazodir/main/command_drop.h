#pragma once
// Drag and drop inside the command directory tree: which target accepts which dragged item, and
// where the item goes. The tree view's model calls these; only items of the same tree take part.

#include <cstddef>

#include "vezazodir/main/command_tree.h"

namespace tarvo::vezazodir {

/// A target accepts the dragged item when it lies on the same level or a higher one, or when the
/// dragged item is a command. So a folder is never dropped on a command inside a folder. The
/// dragged item itself is an acceptable target (the drop then leaves it where it is).
bool CanDrop(const DirectoryItem& dragged, const DirectoryItem& target);

/// Where a drop puts the dragged item: under `parent` (null: top level) at `row`, counted in the
/// rows before the move (as CommandTree::Move takes it).
struct DropPlace {
  DirectoryItem* parent = nullptr;
  std::size_t row = 0;
};

/// A command dropped on a folder becomes that folder's last command; anything else goes just
/// before the target, at the target's level. Only for CanDrop pairs; for the item itself, its own
/// place.
DropPlace PlaceForDrop(const CommandTree& tree, const DirectoryItem& dragged,
                       DirectoryItem& target);

}  // namespace tarvo::vezazodir
