#include "vezazodir/main/command_drop.h"

namespace tarvo::vezazodir {

bool CanDrop(const DirectoryItem& dragged, const DirectoryItem& target) {
  return !dragged.IsFolder() || target.level() <= dragged.level();
}

DropPlace PlaceForDrop(const CommandTree& tree, const DirectoryItem& dragged,
                       DirectoryItem& target) {
  if (&target == &dragged) {
    return {dragged.parent(), static_cast<std::size_t>(tree.RowOf(dragged))};
  }
  if (!dragged.IsFolder() && target.IsFolder()) return {&target, target.ChildCount()};
  return {target.parent(), static_cast<std::size_t>(tree.RowOf(target))};
}

}  // namespace tarvo::vezazodir
