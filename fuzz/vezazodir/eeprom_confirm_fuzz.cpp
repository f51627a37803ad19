// Any READ_NVS confirms from the line: the input is a series of payloads, each a length byte and
// that many bytes. The reader shows only bytes the payloads hold, its progress never passes 8192,
// and every request it sends asks for bytes inside the EEPROM.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "platform/fakes/fake_clock.h"
#include "platform/fakes/fake_user_dialogs.h"
#include "proto/frame.h"
#include "vezazodir/tools/eeprom_reader.h"

namespace {

using namespace tarvo;
using namespace tarvo::vezazodir;

void Check(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  platform::FakeClock clock;
  platform::FakeUserDialogs dialogs;
  std::size_t shown = 0;
  std::size_t held = 0;
  EepromReader reader(
      [](std::span<const uint8_t> frame) {
        const auto parsed = proto::ParseFrame(frame);
        Check(parsed && parsed->payload.size() == 3);
        const uint32_t address = parsed->payload[0] | (parsed->payload[1] << 8);
        Check(parsed->payload[2] > 0 && address + parsed->payload[2] <= kEepromSize);
        return true;
      },
      clock, dialogs);
  reader.SetLinesAdded([&](std::span<const std::string> lines) {
    for (const auto& line : lines) {
      Check(line.size() <= kEepromInitialLine.size());
      shown += line.size() > 55 ? line.size() - 55 : 0;
    }
  });
  reader.Start();
  std::size_t at = 0;
  while (at < size) {
    const std::size_t length = std::min<std::size_t>(data[at], size - at - 1);
    const std::span<const uint8_t> payload(data + at + 1, length);
    if (reader.state() == EepromState::kReading && payload.size() > 4) held += payload.size() - 4;
    reader.OnConfirm(payload);
    Check(reader.Progress() <= kEepromSize);
    if (reader.state() != EepromState::kReading) reader.Start();
    at += 1 + length;
  }
  Check(shown <= held);
  return 0;
}
