#include "vezazodir/transport/slot_queue.h"

#include <algorithm>

namespace tarvo::vezazodir {
namespace {

std::size_t After(std::size_t position) {
  return (position + 1) % kQueueSlots;
}

}  // namespace

void ReceiveQueue::Deliver(proto::ItemKind kind, std::span<const uint8_t> bytes) {
  const std::size_t w = write_.load(std::memory_order_relaxed);
  QueueSlot& slot = slots_[w];
  slot.state.store(SlotState::kFilling, std::memory_order_relaxed);
  slot.kind = kind;
  slot.length = static_cast<uint16_t>(std::min(bytes.size(), kSlotCapacity));
  std::copy_n(bytes.begin(), slot.length, slot.data.begin());
  slot.state.store(SlotState::kReady, std::memory_order_release);
  write_.store(After(w), std::memory_order_relaxed);
}

bool ReceiveQueue::HasRoomForTwo() const {
  const std::size_t w = write_.load(std::memory_order_relaxed);
  return slots_[w].state.load(std::memory_order_acquire) == SlotState::kFree &&
         slots_[After(w)].state.load(std::memory_order_acquire) == SlotState::kFree;
}

bool ReceiveQueue::Take(QueueItem& item, bool& freed) {
  std::size_t r = read_.load(std::memory_order_relaxed);
  freed = false;
  if (slots_[r].state.load(std::memory_order_relaxed) == SlotState::kTaken) {
    slots_[r].state.store(SlotState::kFree, std::memory_order_release);
    r = After(r);
    read_.store(r, std::memory_order_relaxed);
    freed = true;
  }
  QueueSlot& slot = slots_[r];
  if (slot.state.load(std::memory_order_acquire) != SlotState::kReady) return false;
  slot.state.store(SlotState::kTaken, std::memory_order_relaxed);
  item.kind = slot.kind;
  item.bytes = std::span<const uint8_t>(slot.data.data(), slot.length);
  return true;
}

std::span<uint8_t> TransmitQueue::Reserve(std::size_t count) {
  QueueSlot& slot = slots_[write_.load(std::memory_order_relaxed)];
  if (count > kSlotCapacity || slot.state.load(std::memory_order_acquire) != SlotState::kFree) {
    return {};
  }
  slot.state.store(SlotState::kFilling, std::memory_order_relaxed);
  slot.length = static_cast<uint16_t>(count);
  return std::span<uint8_t>(slot.data.data(), count);
}

bool TransmitQueue::Commit() {
  const std::size_t w = write_.load(std::memory_order_relaxed);
  QueueSlot& slot = slots_[w];
  if (slot.state.load(std::memory_order_relaxed) != SlotState::kFilling) return false;
  slot.state.store(SlotState::kReady, std::memory_order_release);
  write_.store(After(w), std::memory_order_relaxed);
  return true;
}

bool TransmitQueue::CanReserve(std::size_t count) const {
  return count <= kSlotCapacity && slots_[write_.load(std::memory_order_relaxed)].state.load(
                                       std::memory_order_acquire) == SlotState::kFree;
}

bool TransmitQueue::Idle() const {
  return std::all_of(slots_.begin(), slots_.end(), [](const QueueSlot& slot) {
    return slot.state.load(std::memory_order_acquire) == SlotState::kFree;
  });
}

void TransmitQueue::FreeTaken() {
  const std::size_t r = read_.load(std::memory_order_relaxed);
  if (slots_[r].state.load(std::memory_order_relaxed) == SlotState::kTaken) {
    slots_[r].state.store(SlotState::kFree, std::memory_order_release);
    read_.store(After(r), std::memory_order_relaxed);
  }
}

bool TransmitQueue::Take(std::span<const uint8_t>& packet) {
  FreeTaken();
  QueueSlot& slot = slots_[read_.load(std::memory_order_relaxed)];
  if (slot.state.load(std::memory_order_acquire) != SlotState::kReady) return false;
  slot.state.store(SlotState::kTaken, std::memory_order_relaxed);
  packet = std::span<const uint8_t>(slot.data.data(), slot.length);
  return true;
}

void TransmitQueue::Release() {
  FreeTaken();
}

}  // namespace tarvo::vezazodir
