#include "proto/sdp_element_writer.h"

namespace tarvo::proto {

SdpElementWriter& SdpElementWriter::AttributeId(uint16_t id) {
  out_.push_back(static_cast<uint8_t>(id & 0xFF));
  out_.push_back(static_cast<uint8_t>(id >> 8));
  return *this;
}

SdpElementWriter& SdpElementWriter::Uint8(uint8_t value) {
  out_.push_back(sdp_element::kUint8);
  out_.push_back(value);
  return *this;
}

SdpElementWriter& SdpElementWriter::Uint16(uint16_t value) {
  out_.push_back(sdp_element::kUint16);
  out_.push_back(static_cast<uint8_t>(value & 0xFF));
  out_.push_back(static_cast<uint8_t>(value >> 8));
  return *this;
}

SdpElementWriter& SdpElementWriter::Uint32(uint32_t value) {
  out_.push_back(sdp_element::kUint32);
  for (int shift = 0; shift < 32; shift += 8) out_.push_back(static_cast<uint8_t>(value >> shift));
  return *this;
}

SdpElementWriter& SdpElementWriter::Uuid16(uint16_t uuid) {
  out_.push_back(sdp_element::kUuid16);
  out_.push_back(static_cast<uint8_t>(uuid & 0xFF));
  out_.push_back(static_cast<uint8_t>(uuid >> 8));
  return *this;
}

SdpElementWriter& SdpElementWriter::Boolean(bool value) {
  out_.push_back(sdp_element::kBoolean);
  out_.push_back(value ? 1 : 0);
  return *this;
}

SdpElementWriter& SdpElementWriter::TextWithZero(std::string_view text) {
  out_.push_back(sdp_element::kText8);
  out_.push_back(static_cast<uint8_t>(text.size() + 1));
  out_.insert(out_.end(), text.begin(), text.end());
  out_.push_back(0);
  return *this;
}

SdpElementWriter& SdpElementWriter::BeginSequence() {
  out_.push_back(sdp_element::kSequence8);
  open_.push_back(out_.size());
  out_.push_back(0);
  return *this;
}

SdpElementWriter& SdpElementWriter::EndSequence() {
  if (open_.empty()) return *this;  // nothing to close: the bytes stay as they are
  const std::size_t length_at = open_.back();
  open_.pop_back();
  out_[length_at] = static_cast<uint8_t>(out_.size() - length_at - 1);
  return *this;
}

}  // namespace tarvo::proto
