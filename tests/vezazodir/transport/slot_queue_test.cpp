/*
 * Exercises the ten-slot ReceiveQueue and TransmitQueue. Single-thread tests probe the capacity
 * edges, and two-thread stress tests pass 200000 items through each queue. In the stress tests the
 * blocked side spins with yield rather than waiting on a signal. Item gives each sequence number
 * its own payload, so the consumer can check every slot's length and bytes.
 */
#include "vezazodir/transport/slot_queue.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace tarvo::vezazodir {
namespace {

using proto::ItemKind;

// sequence % kSlotCapacity keeps the length between 1 and kSlotCapacity, so the stress runs use
// every slot size. The bytes wrap modulo 256.
std::vector<uint8_t> Item(uint32_t sequence) {
  // Length and contents both follow the sequence number, so a torn or reordered slot shows.
  std::vector<uint8_t> bytes(1 + sequence % kSlotCapacity);
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(sequence + i);
  return bytes;
}

// A taken item stays in its slot until the next Take. So after nine deliveries and one Take, only
// one slot is free and HasRoomForTwo stays false. The second Take frees slot 0 and hands out item
// 1.
TEST(ReceiveQueue, RoomForTwoCountsTheSlotTakenLast) {
  ReceiveQueue queue;
  for (int i = 0; i < 8; ++i) {
    ASSERT_TRUE(queue.HasRoomForTwo());
    queue.Deliver(ItemKind::kRawRun, Item(i));
  }
  EXPECT_TRUE(queue.HasRoomForTwo());  // slots 8 and 9 free
  queue.Deliver(ItemKind::kRawRun, Item(8));
  EXPECT_FALSE(queue.HasRoomForTwo());  // slot 9 free, slot 0 ready

  QueueItem item;
  bool freed = false;
  ASSERT_TRUE(queue.Take(item, freed));  // slot 0 taken: still occupied
  EXPECT_FALSE(freed);
  EXPECT_FALSE(queue.HasRoomForTwo());
  ASSERT_TRUE(queue.Take(item, freed));  // frees slot 0
  EXPECT_TRUE(freed);
  EXPECT_TRUE(queue.HasRoomForTwo());
  EXPECT_EQ(std::vector<uint8_t>(item.bytes.begin(), item.bytes.end()), Item(1));
}

// 340 bytes is the largest packet Reserve accepts. Commit only succeeds when a reservation is
// pending, so it fails after the refused eleventh Reserve.
TEST(TransmitQueue, TenSlotsAnd340Bytes) {
  TransmitQueue queue;
  EXPECT_TRUE(queue.Reserve(341).empty());
  EXPECT_EQ(queue.Reserve(340).size(), 340u);
  EXPECT_TRUE(queue.Commit());
  for (int i = 1; i < 10; ++i) {
    ASSERT_EQ(queue.Reserve(1).size(), 1u);
    ASSERT_TRUE(queue.Commit());
  }
  EXPECT_EQ(queue.Reserve(1).data(), nullptr);  // the eleventh packet
  EXPECT_FALSE(queue.Commit());
  std::span<const uint8_t> packet;
  ASSERT_TRUE(queue.Take(packet));
  EXPECT_EQ(packet.size(), 340u);
  // The taken packet holds its slot until Release, so the full queue still refuses a reservation.
  EXPECT_EQ(queue.Reserve(1).data(), nullptr);  // still taken
  queue.Release();
  EXPECT_NE(queue.Reserve(1).data(), nullptr);
}

// Release gives back only the taken packet; the second committed packet stays queued and is taken
// next.
TEST(TransmitQueue, ReleaseLeavesQueuedPacketsForLater) {
  TransmitQueue queue;
  for (uint8_t b : {1, 2}) {
    queue.Reserve(1)[0] = b;
    queue.Commit();
  }
  std::span<const uint8_t> packet;
  ASSERT_TRUE(queue.Take(packet));
  queue.Release();  // the writer stops here
  ASSERT_TRUE(queue.Take(packet));
  EXPECT_EQ(packet[0], 2);
}

constexpr uint32_t kStressItems = 200000;

TEST(ReceiveQueue, TwoThreadStressKeepsOrderAndContent) {
  ReceiveQueue queue;
  std::thread producer([&] {
    for (uint32_t i = 0; i < kStressItems; ++i) {
      while (!queue.HasRoomForTwo()) std::this_thread::yield();
      queue.Deliver(ItemKind::kRawRun, Item(i));
    }
  });
  QueueItem item;
  bool freed = false;
  for (uint32_t i = 0; i < kStressItems;) {
    if (!queue.Take(item, freed)) {
      std::this_thread::yield();
      continue;
    }
    const auto expected = Item(i);
    ASSERT_TRUE(std::equal(item.bytes.begin(), item.bytes.end(), expected.begin(), expected.end()))
        << "item " << i;
    ++i;
  }
  producer.join();
}

TEST(TransmitQueue, TwoThreadStressKeepsOrderAndContent) {
  TransmitQueue queue;
  std::thread writer([&] {
    std::span<const uint8_t> packet;
    // The writer never calls Release between takes. This loop only finishes through ten slots if
    // each Take gives back the previously taken slot; Release after the loop returns the last one.
    for (uint32_t i = 0; i < kStressItems;) {
      if (!queue.Take(packet)) {
        std::this_thread::yield();
        continue;
      }
      const auto expected = Item(i);
      ASSERT_TRUE(std::equal(packet.begin(), packet.end(), expected.begin(), expected.end()));
      ++i;
    }
    queue.Release();
  });
  for (uint32_t i = 0; i < kStressItems;) {
    const auto bytes = Item(i);
    auto slot = queue.Reserve(bytes.size());
    // A null slot means all ten slots are busy; i is not advanced, so the same item is retried
    // after yielding.
    if (slot.data() == nullptr) {
      std::this_thread::yield();
      continue;
    }
    std::copy(bytes.begin(), bytes.end(), slot.begin());
    ASSERT_TRUE(queue.Commit());
    ++i;
  }
  writer.join();
}

}  // namespace
}  // namespace tarvo::vezazodir
