#include "proto/receive_framer.h"

#include <algorithm>
#include <cstring>

namespace tarvo::proto {

ReadRequest ReceiveFramer::Next(std::size_t arrived) {
  arrived = std::min(arrived, requested_);
  const bool complete = arrived == requested_;
  if (state_ != State::kHunt && state_ != State::kNoRoom) candidate_ += arrived;

  switch (state_) {
    case State::kHunt:
      if (!complete) return Gap();
      if (buffer_[raw_] == kStartByte) {
        candidate_ = 1;
        return Request(State::kType, 1);
      }
      if (++raw_ >= kMaxRawRun) {
        DeliverRaw(raw_);
        return RoomCheck();
      }
      return Request(State::kHunt, 1);

    case State::kType: {
      if (!complete) return Gap();
      const uint8_t type = Candidate()[1];
      if (type != static_cast<uint8_t>(PacketType::kConfirm) &&
          type != static_cast<uint8_t>(PacketType::kIndication)) {
        return Reject();
      }
      return Request(State::kOpcode, 1);
    }

    case State::kOpcode:
      if (!complete) return Gap();
      return Request(State::kLength, 2);

    case State::kLength:
      if (!complete) return Gap();
      if (PayloadLength() > kMaxPayload) return Reject();
      return Request(State::kChecksum, 1);

    case State::kChecksum: {
      if (!complete) return Gap();
      const uint8_t* c = Candidate();
      if (c[5] != FrameChecksum(c[1], c[2], static_cast<uint16_t>(PayloadLength())))
        return Reject();
      // An empty payload is complete at once: go straight on to the end byte.
      const std::size_t length = PayloadLength();
      return length == 0 ? Request(State::kEnd, 1) : Request(State::kPayload, length);
    }

    case State::kPayload:
      if (!complete) return Gap();
      return Request(State::kEnd, 1);

    case State::kEnd:
      if (!complete) return Gap();
      if (Candidate()[candidate_ - 1] != kEndByte) return Reject();
      {
        const uint8_t* frame = Candidate();  // stays in place while R is delivered
        if (raw_ > 0) DeliverRaw(raw_);
        sink_.DeliverItem(ItemKind::kFrame, std::span<const uint8_t>(frame, candidate_));
      }
      candidate_ = 0;
      return RoomCheck();

    case State::kNoRoom: return RoomCheck();
  }
  return RoomCheck();
}

void ReceiveFramer::Finish() {
  if (state_ == State::kNoRoom) {
    if (!sink_.HasRoomForTwoItems()) return;
    state_ = State::kHunt;
  }
  requested_ = 1;
  Gap();
}

void ReceiveFramer::Reset() {
  state_ = State::kHunt;
  requested_ = 1;
  raw_ = 0;
  candidate_ = 0;
}

ReadRequest ReceiveFramer::Request(State state, std::size_t count) {
  state_ = state;
  requested_ = count;
  return ReadRequest{buffer_.data() + raw_ + candidate_, count};
}

// The line went quiet: whatever was collected is raw data now.
ReadRequest ReceiveFramer::Gap() {
  raw_ += candidate_;
  candidate_ = 0;
  if (raw_ > 0) DeliverRaw(raw_);
  return RoomCheck();
}

// The candidate is no frame: all its bytes become raw data and none is examined again as a start
// byte; the hunt goes on with the next byte from the line.
ReadRequest ReceiveFramer::Reject() {
  raw_ += candidate_;
  candidate_ = 0;
  if (raw_ >= kMaxRawRun) {
    DeliverRaw(kMaxRawRun);
    return RoomCheck();
  }
  return Request(State::kHunt, 1);
}

// Delivers the first `count` bytes of R as raw runs of at most 340 bytes; the rest moves to the
// front.
void ReceiveFramer::DeliverRaw(std::size_t count) {
  for (std::size_t done = 0; done < count;) {
    const std::size_t run = std::min(kMaxRawRun, count - done);
    sink_.DeliverItem(ItemKind::kRawRun, std::span<const uint8_t>(buffer_.data() + done, run));
    done += run;
  }
  std::memmove(buffer_.data(), buffer_.data() + count, raw_ - count);
  raw_ -= count;
}

ReadRequest ReceiveFramer::RoomCheck() {
  if (sink_.HasRoomForTwoItems()) return Request(State::kHunt, 1);
  state_ = State::kNoRoom;
  requested_ = 0;
  return ReadRequest{};
}

std::size_t FeedStream(ReceiveFramer& framer, std::span<const uint8_t> bytes) {
  std::size_t pos = 0;
  ReadRequest request = framer.Next(0);
  while (!request.stop()) {
    const std::size_t n = std::min(request.count, bytes.size() - pos);
    if (n > 0) std::memcpy(request.where, bytes.data() + pos, n);
    pos += n;
    const bool gap = n < request.count;
    request = framer.Next(n);
    if (gap) break;
  }
  return pos;
}

}  // namespace tarvo::proto
