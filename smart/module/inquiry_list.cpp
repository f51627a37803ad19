#include "smart/module/inquiry_list.h"

#include <algorithm>

namespace tarvo::smart {

std::string InquiryEntry::NameText() const {
  const auto end = std::find(name.begin(), name.end(), 0);
  return std::string(name.begin(), end);
}

bool InquiryList::Add(const proto::BdAddress& address, std::span<const uint8_t> class_of_device) {
  if (device_count >= kCapacity) return false;
  InquiryEntry& entry = entries_[device_count];
  entry = InquiryEntry{};
  entry.address = address;
  std::copy_n(class_of_device.begin(), std::min<std::size_t>(3, class_of_device.size()),
              entry.class_of_device.begin());
  ++device_count;
  return true;
}

bool InquiryList::SetName(std::size_t index, uint8_t reported_length,
                          std::span<const uint8_t> name) {
  if (index >= device_count) return false;
  InquiryEntry& entry = entries_[index];
  entry.name.fill(0);
  const std::size_t take = std::min(name.size(), InquiryEntry::kNameSize);
  std::copy_n(name.begin(), take, entry.name.begin());
  entry.name_length = static_cast<uint8_t>(std::min<std::size_t>(reported_length, take));
  return true;
}

}  // namespace tarvo::smart
