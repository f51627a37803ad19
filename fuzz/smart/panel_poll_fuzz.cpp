// Arbitrary module output through the panel's poll and dispatcher, in every setup state and link
// state: the first bytes choose CurrentOperation, the four machine states, transparent mode and
// EEPROM; the rest arrives in pieces, with breaks between them. Sanitizers catch any read past a
// packet or a buffer; the invariants below catch bounds the core must keep.
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "fuzz/smart/line_pieces.h"
#include "platform/fakes/fake_clock.h"
#include "platform/fakes/fake_user_dialogs.h"
#include "platform/memory_line.h"
#include "smart/module/audio_levels.h"
#include "smart/module/panel_app.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace tarvo;
  if (size < 7) return 0;
  platform::FakeClock clock;
  platform::FakeUserDialogs dialogs;
  platform::MemoryLine line;
  smart::PanelApp app(clock, clock, dialogs);
  smart::ConnectOptions options;
  options.auto_baud = (data[0] & 1) != 0;
  if (!app.Connect(options, std::shared_ptr<platform::SerialLine>(&line.host(), [](auto*) {})))
    std::abort();
  clock.Advance(platform::Millis{100});
  app.CurrentOperation = data[1];
  app.spp_state = data[2] % 16;
  app.dun_state = data[3] % 11;
  app.ag_state = data[4];
  app.hs_state = data[5];
  app.TransparentMode = (data[6] & 1) != 0;
  app.has_eeprom = (data[6] & 2) != 0;
  app.firmware_version = (data[6] & 4) != 0 ? 212 : 210;
  app.ModemPortNumber = 0;
  app.ModemPort.SetComOpener([](unsigned) -> std::shared_ptr<platform::SerialLine> {
    throw smart::CSerialException(2, "no modem");
  });
  std::size_t at = 7;
  while (at < size) {
    smart::fuzzing::FeedNextPiece(line.module(), data, size, at);
    clock.Advance(platform::Millis{1});
    if (app.ReceivePosition > 5 + smart::ReceivedPacket::kAreaSize && !app.TransparentMode)
      std::abort();
    if (app.links[2].at.count > smart::kAtReceiveBufferSize) std::abort();
    if (app.links[3].at.count > smart::kAtReceiveBufferSize) std::abort();
    if (app.speaker_volume > smart::kMaxAudioLevel || app.mic_gain > smart::kMaxAudioLevel)
      std::abort();
    if (app.inquiry.device_count > smart::InquiryList::kCapacity) std::abort();
    if (app.bridge_pending > smart::PanelApp::kBridgeBufferSize) std::abort();
  }
  clock.Advance(platform::Millis{4000});
  app.Disconnect();
  return 0;
}
