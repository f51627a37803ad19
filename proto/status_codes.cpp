#include "proto/status_codes.h"

namespace tarvo::proto {
namespace {

// Indexed by the byte itself, so a look-up is one read whatever the module sends.
constexpr auto kNames = [] {
  std::array<std::string_view, 256> names{};
#define TARVO_STATUS_NAME(id, value, name) names[value] = name;
  TARVO_STATUS_LIST(TARVO_STATUS_NAME)
#undef TARVO_STATUS_NAME
  return names;
}();

// A value listed twice would leave one name unreachable.
constexpr bool ValuesAreUnique() {
  std::array<bool, 256> seen{};
#define TARVO_STATUS_SEEN(id, value, name) \
  if (seen[value]) return false;           \
  seen[value] = true;
  TARVO_STATUS_LIST(TARVO_STATUS_SEEN)
#undef TARVO_STATUS_SEEN
  return true;
}
static_assert(ValuesAreUnique());

}  // namespace

std::string_view StatusName(uint8_t status) {
  return kNames[status];
}

}  // namespace tarvo::proto
