#pragma once
// ReceiveFramer: cuts the workbench's received byte stream into items, each either a complete valid
// frame or a raw run of 1..340 bytes that belong to no frame. Every byte ends up in exactly one
// item, in order.
//
// It is a pull parser: it tells the reader where to read next and how many bytes (exactly the next
// field of a frame), and the reader reports how many of them arrived. Fewer than requested is a
// gap: the line went quiet, and whatever was collected so far turns into raw data. The reads land
// directly in the framer's buffer, so nothing is copied until an item is delivered.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "proto/frame.h"

namespace tarvo::proto {

enum class ItemKind : uint8_t { kFrame = 0, kRawRun = 1 };

/// Largest raw run; also the largest frame accepted.
inline constexpr std::size_t kMaxRawRun = kMaxFrameSize;

/// Where the framer's items go: the receive queue in the workbench, a printer in the CLI.
class ReceiveItemSink {
 public:
  virtual ~ReceiveItemSink() = default;
  /// Takes one item; `bytes` is valid only during the call.
  virtual void DeliverItem(ItemKind kind, std::span<const uint8_t> bytes) = 0;
  /// True when two more items can be delivered (the most one step of the framer delivers).
  virtual bool HasRoomForTwoItems() = 0;
};

/// What the reader does next: read `count` bytes into `where`, or stop (no room for more items).
struct ReadRequest {
  uint8_t* where = nullptr;
  std::size_t count = 0;
  bool stop() const { return where == nullptr; }
};

class ReceiveFramer {
 public:
  explicit ReceiveFramer(ReceiveItemSink& sink) : sink_(sink) {}
  ReceiveFramer(const ReceiveFramer&) = delete;
  ReceiveFramer& operator=(const ReceiveFramer&) = delete;

  /// Reports how many bytes of the last request arrived and returns the next request. The first
  /// call (before any read) and the call after a stop pass 0. Fewer bytes than requested is a gap.
  ReadRequest Next(std::size_t arrived);

  /// The last call when the port closes: a gap in the current state, so a pending raw run is
  /// delivered. Bytes that cannot be delivered for lack of room stay and go out after the next
  /// open.
  void Finish();

  /// Back to hunting with nothing collected.
  void Reset();

 private:
  enum class State : uint8_t { kHunt, kType, kOpcode, kLength, kChecksum, kPayload, kEnd, kNoRoom };

  ReadRequest Request(State state, std::size_t count);
  ReadRequest Gap();
  ReadRequest Reject();
  ReadRequest RoomCheck();
  void DeliverRaw(std::size_t count);
  uint8_t* Candidate() { return buffer_.data() + raw_; }
  std::size_t PayloadLength() { return Candidate()[3] | (Candidate()[4] << 8); }

  ReceiveItemSink& sink_;
  State state_ = State::kHunt;
  std::size_t requested_ = 1;
  std::size_t raw_ = 0;        // R: bytes known to be raw, at the front of the buffer
  std::size_t candidate_ = 0;  // C: bytes since the last start byte, directly behind R
  std::array<uint8_t, kMaxRawRun + kMaxFrameSize> buffer_{};
};

/// Runs `bytes` through the framer as one continuous stream that ends in a gap, reading exactly as
/// the reader thread would. Returns how many bytes were consumed: all of them, unless the sink ran
/// out of room.
std::size_t FeedStream(ReceiveFramer& framer, std::span<const uint8_t> bytes);

}  // namespace tarvo::proto
