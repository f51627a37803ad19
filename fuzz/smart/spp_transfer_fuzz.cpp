// Arbitrary module output through the panel's poll while a transfer window is open: receiving
// (into /dev/null) or sending (from /dev/zero), framed or transparent, with confirms of any status,
// incoming data for any port and breaks in between. Sanitizers catch reads past a packet; the
// invariants catch a receive that counts more than arrived and a chunk beyond its limit.
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "fuzz/smart/line_pieces.h"
#include "platform/fakes/fake_clock.h"
#include "platform/fakes/fake_user_dialogs.h"
#include "platform/memory_line.h"
#include "smart/module/panel_app.h"
#include "smart/ui/spp_file_transfers.h"

namespace {

class NoWindows final : public tarvo::smart::TransferWindowHost {
 public:
  void Show(tarvo::smart::SendFileWindow&) override {}
  void Show(tarvo::smart::ReceiveFileWindow&) override {}
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace tarvo;
  if (size < 4) return 0;
  platform::FakeClock clock;
  platform::FakeUserDialogs dialogs;
  platform::MemoryLine line;
  smart::PanelApp app(clock, clock, dialogs);
  if (!app.Connect({}, std::shared_ptr<platform::SerialLine>(&line.host(), [](auto*) {})))
    std::abort();
  clock.Advance(platform::Millis{100});
  app.CurrentOperation = 0;
  app.port_open[1] = true;
  app.spp_state = smart::kSppIdle;
  app.TransparentMode = (data[0] & 1) != 0;
  const bool sending = (data[0] & 2) != 0;
  NoWindows host;
  smart::SppFileTransfers transfers(app, host);
  smart::TransferWindow* window = nullptr;
  if (sending) {
    dialogs.QueueFileName("/dev/zero");
    transfers.SendFile();
    window = transfers.send_window();
    if (window == nullptr) return 0;
    transfers.send_window()->packet_size = data[1] | data[2] << 8;
    transfers.send_window()->delay_ms = data[3] % 8;
    dialogs.QueueAnswer(platform::Answer::kYes);
    transfers.send_window()->StartClicked();
  } else {
    dialogs.QueueFileName("/dev/null");
    transfers.SaveFile();
    window = transfers.receive_window();
    if (window == nullptr) return 0;
  }
  std::size_t fed = 0;
  std::size_t at = 4;
  while (at < size) {
    fed += smart::fuzzing::FeedNextPiece(line.module(), data, size, at);
    clock.Advance(platform::Millis{1});
    if (app.transfer_chunk.size() > smart::kTransparentChunkLimit) std::abort();
    if (!sending && window->transfer().done > fed) std::abort();
  }
  if (sending) {
    transfers.send_window()->CancelClicked();
  } else {
    transfers.receive_window()->StopClicked();
  }
  clock.Advance(platform::Millis{2});
  if (app.transfer != nullptr) std::abort();
  app.Disconnect();
  return 0;
}
