// A line on velda-sim's stdin parses into a command or an error text, and a fault rule into a rule
// or an error text; never anything worse.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "sim/model/fault_injector.h"
#include "sim/runner/control_command.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view line(reinterpret_cast<const char*>(data), size);
  (void)tarvo::sim::ParseControlCommand(line);
  std::string error;
  if (const auto rule = tarvo::sim::ParseFaultRule(line, &error)) {
    (void)tarvo::sim::DescribeFaultRule(*rule);
  }
  return 0;
}
