#pragma once
// RequestParser: how the module cuts the host's byte stream into frames. It hunts for the start
// byte, checks the header checksum as soon as the header is in, refuses lengths beyond the largest
// frame, and takes a frame only with the end byte in place. A bad header drops only its start byte:
// the hunt resumes right behind it, so a stray 0x02 cannot swallow the frame that follows. A frame
// with a wrong end byte is dropped whole. A frame left incomplete for kFrameGap is dropped too, so
// a truncated frame does not swallow the next good one; a break drops it at once (Reset).
//
// Every frame with a valid header and end byte is reported, whatever its type letter: telling
// requests from other types is the module's business.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "platform/clock.h"
#include "proto/frame.h"

namespace tarvo::sim {

enum class DropReason : uint8_t { kStray, kBadChecksum, kTooLong, kBadEnd, kGap, kBreak };

const char* DropReasonText(DropReason reason);

class RequestParser {
 public:
  /// A frame left half-received for this long is dropped when the next byte arrives.
  static constexpr platform::Millis kFrameGap{500};

  class Listener {
   public:
    virtual ~Listener() = default;
    virtual void OnFrame(const proto::FrameView& frame) = 0;
    /// Bytes that belong to no frame; `bytes` is valid only during the call.
    virtual void OnDrop(DropReason reason, std::span<const uint8_t> bytes) = 0;
  };

  explicit RequestParser(Listener& listener) : listener_(listener) {}
  RequestParser(const RequestParser&) = delete;
  RequestParser& operator=(const RequestParser&) = delete;

  /// Takes bytes that arrived at `now`. Returns the number taken: all of them, unless the listener
  /// asked to stop (StopAfterFrame), when the rest belongs to someone else.
  std::size_t Feed(std::span<const uint8_t> bytes, platform::Millis now);
  /// Drops a partly received frame (a break on the line).
  void Reset();
  /// Makes the current Feed return right after the frame being reported (the module switched to
  /// transparent mode, so the following bytes are no longer frames).
  void StopAfterFrame() { stop_ = true; }
  bool idle() const { return count_ == 0; }

 private:
  void Step(uint8_t byte);
  void Drop(DropReason reason);
  void DropStartByte(DropReason reason);
  void FlushStray();

  Listener& listener_;
  std::array<uint8_t, proto::kMaxFrameSize> frame_{};
  std::size_t count_ = 0;  // bytes of the frame collected, start byte included
  std::size_t need_ = 0;   // whole frame size once the header is in
  std::array<uint8_t, 64> stray_{};
  std::size_t stray_count_ = 0;
  platform::Millis last_byte_{0};
  bool stop_ = false;
};

}  // namespace tarvo::sim
