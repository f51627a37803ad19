#pragma once
// The two queues between the workbench's main thread and its UART threads: rings of ten fixed
// 340-byte slots, one producer and one consumer each, no locks. A slot's state is the hand-over:
// the producer fills a free slot and marks it ready; the consumer marks it taken while it uses the
// bytes and frees it on its next take. Positions belong to one side each. The queues outlive the
// port: what is queued while it is closed stays queued.

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <span>

#include "proto/frame.h"
#include "proto/receive_framer.h"

namespace tarvo::vezazodir {

inline constexpr std::size_t kQueueSlots = 10;
inline constexpr std::size_t kSlotCapacity = proto::kMaxFrameSize;

enum class SlotState : uint8_t { kFree = 0, kFilling = 1, kReady = 2, kTaken = 3 };

struct alignas(64) QueueSlot {
  std::atomic<SlotState> state{SlotState::kFree};
  proto::ItemKind kind = proto::ItemKind::kFrame;  // receive queue only
  uint16_t length = 0;
  std::array<uint8_t, kSlotCapacity> data{};
};

/// One item handed out by a take; valid until the next take on the same queue.
struct QueueItem {
  proto::ItemKind kind = proto::ItemKind::kFrame;
  std::span<const uint8_t> bytes;
};

/// Producer: the reader thread (through the framer). Consumer: the main thread.
class ReceiveQueue {
 public:
  /// Reader thread. The framer calls it only after HasRoomForTwo() said yes.
  void Deliver(proto::ItemKind kind, std::span<const uint8_t> bytes);
  /// Reader thread: the slot at the write position and the one after it are both free.
  bool HasRoomForTwo() const;
  /// Main thread. Frees the slot of the previous take; `freed` tells whether one was freed (the
  /// reader may be waiting for room). Returns false when no item is ready.
  bool Take(QueueItem& item, bool& freed);

 private:
  std::array<QueueSlot, kQueueSlots> slots_;
  alignas(64) std::atomic<std::size_t> write_{0};
  alignas(64) std::atomic<std::size_t> read_{0};
};

/// Producer: the main thread (SendPacket). Consumer: the writer thread.
class TransmitQueue {
 public:
  /// Main thread: a slot for `count` bytes, or an empty span when count is over 340 or the queue is
  /// full. The slot stays unseen by the writer until Commit().
  std::span<uint8_t> Reserve(std::size_t count);
  /// Main thread: hands the reserved slot to the writer. False when nothing was reserved.
  bool Commit();
  /// Main thread: whether Reserve(count) would succeed now.
  bool CanReserve(std::size_t count) const;
  /// Main thread: every slot free, so everything queued has been written (or attempted).
  bool Idle() const;
  /// Writer thread: frees the slot of the previous take and returns the next ready packet, if any.
  bool Take(std::span<const uint8_t>& packet);
  /// Writer thread: frees the slot of the previous take without taking another. Used when the
  /// writer stops, so a packet still queued is written after the next open instead of being lost.
  void Release();

 private:
  void FreeTaken();
  std::array<QueueSlot, kQueueSlots> slots_;
  alignas(64) std::atomic<std::size_t> write_{0};
  alignas(64) std::atomic<std::size_t> read_{0};
};

}  // namespace tarvo::vezazodir
