// A scenario file is either loaded or refused with a ScenarioError; nothing else may happen.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "sim/scenario/scenario.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  try {
    tarvo::sim::ParseScenario(text, "fuzz.json");
  } catch (const tarvo::sim::ScenarioError&) {
  }
  return 0;
}
