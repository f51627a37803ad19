#pragma once
// Builds a payload field by field; multi-byte numbers go least significant byte first, as every
// payload number of the protocol does.

#include <cstdint>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "proto/bd_address.h"

namespace tarvo::proto {

class PayloadBuilder {
 public:
  PayloadBuilder& U8(uint8_t value) {
    bytes_.push_back(value);
    return *this;
  }
  PayloadBuilder& U16(uint16_t value) {
    bytes_.push_back(static_cast<uint8_t>(value & 0xFF));
    bytes_.push_back(static_cast<uint8_t>(value >> 8));
    return *this;
  }
  /// The two settings words that travel most significant byte first.
  PayloadBuilder& U16BigEndian(uint16_t value) {
    bytes_.push_back(static_cast<uint8_t>(value >> 8));
    bytes_.push_back(static_cast<uint8_t>(value & 0xFF));
    return *this;
  }
  PayloadBuilder& U32(uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8)
      bytes_.push_back(static_cast<uint8_t>(value >> shift));
    return *this;
  }
  PayloadBuilder& Address(const BdAddress& address) { return Bytes(address); }
  PayloadBuilder& Bytes(std::span<const uint8_t> bytes) {
    bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
    return *this;
  }
  PayloadBuilder& Text(std::string_view text) {
    bytes_.insert(bytes_.end(), text.begin(), text.end());
    return *this;
  }
  /// Zero bytes up to `size`, so every offset a reader may look at lies inside the payload.
  PayloadBuilder& PadTo(std::size_t size) {
    if (bytes_.size() < size) bytes_.resize(size, 0);
    return *this;
  }

  std::size_t size() const { return bytes_.size(); }
  const std::vector<uint8_t>& bytes() const { return bytes_; }
  std::vector<uint8_t> Take() { return std::move(bytes_); }

 private:
  std::vector<uint8_t> bytes_;
};

}  // namespace tarvo::proto
