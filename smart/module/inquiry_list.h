#pragma once
// The devices an inquiry found, with the names collected for them afterwards.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "proto/bd_address.h"

namespace tarvo::smart {

struct InquiryEntry {
  static constexpr std::size_t kNameSize = 31;
  proto::BdAddress address{};
  std::array<uint8_t, 3> class_of_device{};  // least significant first, as received
  uint8_t name_length = 0;
  std::array<uint8_t, kNameSize> name{};

  /// The name up to its first zero byte (or the whole field).
  std::string NameText() const;
};

class InquiryList {
 public:
  static constexpr std::size_t kCapacity = 100;

  /// Adds a device at the end; false (and nothing stored) when the list is full.
  bool Add(const proto::BdAddress& address, std::span<const uint8_t> class_of_device);
  /// Stores a name for entry `index`, cut to the name field; false for an index past the count.
  bool SetName(std::size_t index, uint8_t reported_length, std::span<const uint8_t> name);

  uint8_t device_count = 0;
  uint8_t name_index = 0;
  const InquiryEntry& operator[](std::size_t i) const { return entries_[i]; }

 private:
  std::array<InquiryEntry, kCapacity> entries_{};
};

}  // namespace tarvo::smart
