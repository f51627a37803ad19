#include "smart/module/link_record.h"

#include <algorithm>

namespace tarvo::smart {

std::size_t AtReceiveBuffer::Append(std::span<const uint8_t> bytes) {
  const std::size_t take = std::min(bytes.size(), kSize - count);
  std::copy_n(bytes.begin(), take, data.begin() + count);
  count = static_cast<uint16_t>(count + take);
  return take;
}

}  // namespace tarvo::smart
