#include "smart/module/audio_levels.h"

#include <fmt/format.h>

namespace tarvo::smart {

std::string LevelLine(std::string_view caption, uint8_t level) {
  return fmt::format("{}{:01x}{:01x}", caption, level / 10, level % 10);
}

}  // namespace tarvo::smart
