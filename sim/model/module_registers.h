#pragma once
// ModuleRegisters: the module's working values that are neither stored settings nor link state:
// the audio levels of the SCO path, the GPIO pins and the test mode. Only their own requests read
// and write them, and a restart leaves them alone.

#include <cstdint>

namespace tarvo::sim {

struct ModuleRegisters {
  uint16_t volume = 0x88;
  uint8_t mic_muted = 0;
  uint16_t gpio_direction = 0;  // 1: output
  uint16_t gpio_output = 0;
  uint16_t gpio_pull_up = 0;
  uint8_t test_mode = 0;
};

}  // namespace tarvo::sim
