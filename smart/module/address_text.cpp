#include "smart/module/address_text.h"

#include <fmt/format.h>

namespace tarvo::smart {

std::string PanelAddressText(const proto::BdAddress& a) {
  return fmt::format("{:02x}:{:02x}:{:02x}:{:02x}:{:02x}:{:02x}", a[5], a[4], a[3], a[2], a[1],
                     a[0]);
}

}  // namespace tarvo::smart
