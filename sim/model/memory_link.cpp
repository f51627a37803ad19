#include "sim/model/memory_link.h"

namespace tarvo::sim {

void MemoryLink::Write(LinkSide from, std::span<const uint8_t> bytes) {
  if (bytes.empty()) return;
  auto& queue = queues_[Index(Other(from))];
  if (!queue.empty() && !queue.back().is_break) {
    queue.back().bytes.insert(queue.back().bytes.end(), bytes.begin(), bytes.end());
  } else {
    queue.push_back(Item{false, std::vector<uint8_t>(bytes.begin(), bytes.end())});
  }
}

void MemoryLink::SendBreak(LinkSide from) {
  queues_[Index(Other(from))].push_back(Item{true, {}});
}

std::vector<MemoryLink::Item> MemoryLink::Take(LinkSide to) {
  auto& queue = queues_[Index(to)];
  std::vector<Item> items(std::make_move_iterator(queue.begin()),
                          std::make_move_iterator(queue.end()));
  queue.clear();
  return items;
}

std::vector<uint8_t> MemoryLink::TakeBytes(LinkSide to) {
  std::vector<uint8_t> bytes;
  for (Item& item : Take(to)) {
    if (item.is_break) {
      ++breaks_[Index(to)];
    } else {
      bytes.insert(bytes.end(), item.bytes.begin(), item.bytes.end());
    }
  }
  return bytes;
}

}  // namespace tarvo::sim
