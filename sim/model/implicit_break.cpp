#include "sim/model/implicit_break.h"

#include "proto/frame.h"

namespace tarvo::sim {

ImplicitBreak::Result ImplicitBreak::Feed(std::span<const uint8_t> bytes, platform::Millis now) {
  Result result;
  if (bytes.empty()) return result;
  const bool after_silence = gap_.count() > 0 && now - last_byte_ >= gap_;
  last_byte_ = now;
  std::size_t i = 0;
  if (held_.empty()) {
    if (!after_silence || bytes[0] != proto::kStartByte) {
      result.data.assign(bytes.begin(), bytes.end());
      return result;
    }
  }
  // Hold byte by byte until the bytes are a whole request frame or cannot become one.
  for (; i < bytes.size(); ++i) {
    held_.push_back(bytes[i]);
    const Shape shape = Examine();
    if (shape == Shape::kComplete) {
      result.leave = true;
      result.rest = std::move(held_);
      result.rest.insert(result.rest.end(), bytes.begin() + static_cast<std::ptrdiff_t>(i + 1),
                         bytes.end());
      held_.clear();
      return result;
    }
    if (shape == Shape::kNotAFrame) {
      result.data = std::move(held_);
      held_.clear();
      result.data.insert(result.data.end(), bytes.begin() + static_cast<std::ptrdiff_t>(i + 1),
                         bytes.end());
      return result;
    }
  }
  return result;
}

std::vector<uint8_t> ImplicitBreak::Expire(platform::Millis now) {
  std::vector<uint8_t> data;
  if (!held_.empty() && now - last_byte_ >= gap_) data.swap(held_);
  return data;
}

void ImplicitBreak::Reset(platform::Millis now) {
  held_.clear();
  last_byte_ = now;
}

ImplicitBreak::Shape ImplicitBreak::Examine() const {
  const std::size_t n = held_.size();
  if (n >= 2 && held_[1] != static_cast<uint8_t>(proto::PacketType::kRequest)) {
    return Shape::kNotAFrame;
  }
  if (n < proto::kHeaderSize) return Shape::kPrefix;
  const auto length = static_cast<uint16_t>(held_[3] | (held_[4] << 8));
  if (held_[5] != proto::FrameChecksum(held_[1], held_[2], length) || length > proto::kMaxPayload) {
    return Shape::kNotAFrame;
  }
  const std::size_t size = length + proto::kFrameOverhead;
  if (n < size) return Shape::kPrefix;
  return held_[size - 1] == proto::kEndByte ? Shape::kComplete : Shape::kNotAFrame;
}

}  // namespace tarvo::sim
