#include "sim/model/request_parser.h"

#include <algorithm>

namespace tarvo::sim {

const char* DropReasonText(DropReason reason) {
  switch (reason) {
    case DropReason::kStray: return "no start byte";
    case DropReason::kBadChecksum: return "header checksum wrong";
    case DropReason::kTooLong: return "length too large";
    case DropReason::kBadEnd: return "end byte wrong";
    case DropReason::kGap: return "incomplete frame";
    case DropReason::kBreak: return "break";
  }
  return "?";
}

std::size_t RequestParser::Feed(std::span<const uint8_t> bytes, platform::Millis now) {
  stop_ = false;
  if (count_ > 0 && now - last_byte_ >= kFrameGap) Drop(DropReason::kGap);
  if (!bytes.empty()) last_byte_ = now;
  std::size_t used = 0;
  for (const uint8_t byte : bytes) {
    ++used;
    Step(byte);
    if (stop_) break;
  }
  FlushStray();
  return used;
}

void RequestParser::Step(uint8_t byte) {
  if (count_ == 0) {
    if (byte != proto::kStartByte) {
      stray_[stray_count_++] = byte;
      if (stray_count_ == stray_.size()) FlushStray();
      return;
    }
    FlushStray();
  }
  frame_[count_++] = byte;
  if (count_ == proto::kHeaderSize) {
    const auto length = static_cast<uint16_t>(frame_[3] | (frame_[4] << 8));
    if (frame_[5] != proto::FrameChecksum(frame_[1], frame_[2], length)) {
      return DropStartByte(DropReason::kBadChecksum);
    }
    if (length > proto::kMaxPayload) return DropStartByte(DropReason::kTooLong);
    need_ = length + proto::kFrameOverhead;
  }
  if (count_ <= proto::kHeaderSize || count_ < need_) return;
  if (frame_[count_ - 1] != proto::kEndByte) return Drop(DropReason::kBadEnd);
  const std::size_t size = count_;
  count_ = 0;
  need_ = 0;
  if (auto frame = proto::ParseFrame(std::span<const uint8_t>(frame_.data(), size))) {
    listener_.OnFrame(*frame);
  }
}

// Only the start byte goes; the five header bytes behind it are looked at again.
void RequestParser::DropStartByte(DropReason reason) {
  std::array<uint8_t, proto::kHeaderSize - 1> rest{};
  std::copy(frame_.begin() + 1, frame_.begin() + proto::kHeaderSize, rest.begin());
  count_ = 1;
  Drop(reason);
  for (const uint8_t byte : rest) Step(byte);
}

void RequestParser::Reset() {
  FlushStray();
  if (count_ > 0) Drop(DropReason::kBreak);
}

void RequestParser::Drop(DropReason reason) {
  const std::size_t size = count_;
  count_ = 0;
  need_ = 0;
  listener_.OnDrop(reason, std::span<const uint8_t>(frame_.data(), size));
}

void RequestParser::FlushStray() {
  if (stray_count_ == 0) return;
  const std::size_t size = stray_count_;
  stray_count_ = 0;
  listener_.OnDrop(DropReason::kStray, std::span<const uint8_t>(stray_.data(), size));
}

}  // namespace tarvo::sim
