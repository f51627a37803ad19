#pragma once
// PayloadReader: reads a payload (or any byte run from outside: a file, the line) field by field,
// least significant byte first, and never past its end. A read that does not fit answers nullopt
// and leaves the position where it was, so a caller can tell which field was missing.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "proto/bd_address.h"

namespace tarvo::proto {

class PayloadReader {
 public:
  explicit PayloadReader(std::span<const uint8_t> bytes) : bytes_(bytes) {}

  std::size_t position() const { return position_; }
  std::size_t remaining() const { return bytes_.size() - position_; }
  bool Has(std::size_t count) const { return count <= remaining(); }

  std::optional<uint8_t> U8() {
    if (!Has(1)) return std::nullopt;
    return bytes_[position_++];
  }
  std::optional<uint16_t> U16() {
    if (!Has(2)) return std::nullopt;
    const auto value = static_cast<uint16_t>(bytes_[position_] | (bytes_[position_ + 1] << 8));
    position_ += 2;
    return value;
  }
  std::optional<uint32_t> U32() {
    if (!Has(4)) return std::nullopt;
    uint32_t value = 0;
    for (std::size_t i = 0; i < 4; ++i) value |= uint32_t{bytes_[position_ + i]} << (8 * i);
    position_ += 4;
    return value;
  }
  std::optional<BdAddress> Address() {
    if (!Has(6)) return std::nullopt;
    return ReadBdAddress(*Take(6));
  }
  std::optional<std::span<const uint8_t>> Take(std::size_t count) {
    if (!Has(count)) return std::nullopt;
    const auto part = bytes_.subspan(position_, count);
    position_ += count;
    return part;
  }
  /// Everything not read yet.
  std::span<const uint8_t> Rest() {
    const auto part = bytes_.subspan(position_);
    position_ = bytes_.size();
    return part;
  }
  bool Skip(std::size_t count) { return Take(count).has_value(); }

 private:
  std::span<const uint8_t> bytes_;
  std::size_t position_ = 0;
};

/// Reads at a fixed offset of a payload whose size is not checked by the caller: nullopt when the
/// field does not lie wholly inside.
inline std::optional<uint8_t> ByteAt(std::span<const uint8_t> bytes, std::size_t at) {
  if (at >= bytes.size()) return std::nullopt;
  return bytes[at];
}
inline std::optional<uint16_t> U16At(std::span<const uint8_t> bytes, std::size_t at) {
  if (at > bytes.size() || bytes.size() - at < 2) return std::nullopt;
  return static_cast<uint16_t>(bytes[at] | (bytes[at + 1] << 8));
}

}  // namespace tarvo::proto
