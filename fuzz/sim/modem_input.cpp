// Bytes from the control panel's modem port reach the simulated modem in runs with pauses between
// them (the first byte of each run gives the pause); whatever they are, the modem only answers.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>

#include "platform/fakes/fake_clock.h"
#include "sim/modem/modem.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  tarvo::platform::FakeClock clock;
  std::size_t answered = 0;
  tarvo::sim::Modem modem(
      clock, [&](std::span<const uint8_t> bytes) { answered += bytes.size(); },
      size % 2 == 0 ? tarvo::sim::Modem::DataMode::kEcho : tarvo::sim::Modem::DataMode::kSink);
  const std::span<const uint8_t> input(data, size);
  for (std::size_t at = 0; at < input.size();) {
    const std::size_t pause = input[at++];
    clock.Advance(tarvo::platform::Millis{static_cast<int64_t>(pause) * 10});
    const std::size_t n = std::min<std::size_t>(1 + pause % 16, input.size() - at);
    modem.Receive(input.subspan(at, n));
    at += n;
  }
  (void)modem.Describe();
  return 0;
}
