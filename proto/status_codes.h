#pragma once
// Status bytes of confirms and reason bytes of indications, as constants (status::kPatchNext) and
// by name, all generated from status_list.h.

#include <array>
#include <cstdint>
#include <string_view>

#include "proto/status_list.h"

namespace tarvo::proto {
namespace status {

#define TARVO_STATUS_CONSTANT(id, value, name) inline constexpr uint8_t id = value;
TARVO_STATUS_LIST(TARVO_STATUS_CONSTANT)
#undef TARVO_STATUS_CONSTANT

}  // namespace status

/// The name of a status the module is known to send ("PATCH_CRC"); empty for any other value.
std::string_view StatusName(uint8_t status);

}  // namespace tarvo::proto
