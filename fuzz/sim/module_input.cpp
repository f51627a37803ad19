// The simulated module never crashes on what a host sends. The input is a script: its first byte
// picks the kind of module; then each step byte says what happens next: bytes from the host, time
// passing, a break, the host's RTS, or a power cycle.
#include <cstddef>
#include <cstdint>
#include <span>

#include "platform/fakes/fake_clock.h"
#include "sim/model/module.h"
#include "sim/remotes/behaviour_registry.h"
#include "sim/scenario/scenario.h"

namespace {

using namespace tarvo;

class Discard final : public sim::ModuleOutput {
 public:
  void Write(std::span<const uint8_t> bytes) override { written += bytes.size(); }
  void Break() override {}
  std::size_t written = 0;
};

constexpr const char* kScenario = R"({
  "module": {"timing": {"inquiry_ms": 300, "page_timeout_ms": 200, "reset_ms": 20}},
  "devices": [
    {"address": "00:1A:7D:DA:71:13", "services": [
      {"uuid": "0x1101", "channel": 1, "behaviour": {"type": "echo"}},
      {"uuid": "0x1112", "channel": 3, "behaviour": {"type": "sink", "busy_every": 2, "keep": 64}}]},
    {"address": "00:0B:CE:05:66:A1", "pin": "1234", "services": [
      {"uuid": "0x1101", "channel": 1, "behaviour": {"type": "source", "pattern": 700, "interval_ms": 3}}],
     "incoming": [{"after_ms": 100, "local_port": 1, "channel": 1}]}
  ]
})";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const sim::Scenario base = sim::ParseScenario(kScenario, "fuzz");
  if (size == 0) return 0;
  sim::Scenario scenario = base;
  const uint8_t kind = data[0];
  scenario.module.has_eeprom = (kind & 1) == 0;
  scenario.module.await_init = (kind & 2) != 0;
  scenario.module.implicit_break_gap = platform::Millis{(kind & 4) ? 30 : 0};
  if (kind & 8) scenario.module.factory.pin.clear();
  platform::FakeClock clock;
  Discard output;
  sim::Module module(scenario.module, scenario.devices, sim::DefaultBehaviours(), clock, clock,
                     output);
  module.PowerOn();
  bool rts = true;
  for (std::size_t i = 1; i < size;) {
    const uint8_t step = data[i++];
    switch (step & 3) {
      case 0: {
        const std::size_t n = std::min<std::size_t>((step >> 2) + 1u, size - i);
        module.Receive(std::span<const uint8_t>(data + i, n));
        i += n;
        break;
      }
      case 1: clock.Advance(platform::Millis{(step >> 2) * 37}); break;
      case 2: module.ReceiveBreak(); break;
      case 3:
        if ((step >> 2) == 0) {
          module.PowerOn();
        } else {
          rts = !rts;
          module.SetHostRts(rts);
        }
        break;
    }
  }
  module.SetHostRts(true);
  clock.Advance(platform::Millis{3000});
  return 0;
}
