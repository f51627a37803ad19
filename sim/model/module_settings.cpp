#include "sim/model/module_settings.h"

#include <algorithm>

namespace tarvo::sim {

bool ModuleSettings::HasValidAddress() const {
  return !std::all_of(address.begin(), address.end(), [](uint8_t b) { return b == 0xFF; });
}

}  // namespace tarvo::sim
