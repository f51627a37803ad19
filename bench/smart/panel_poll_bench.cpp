// Bytes per second through the panel's poll (assembly, dispatch, status lines) for a stream of
// mixed confirms and indications, beside the workbench's framer on the same stream, both as
// multiples of the 921600 bit/s line rate.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "bench/support/line_rate_reporter.h"
#include "platform/fakes/fake_clock.h"
#include "platform/fakes/fake_user_dialogs.h"
#include "proto/frame.h"
#include "proto/receive_framer.h"
#include "smart/module/panel_app.h"

namespace {

using namespace tarvo;

std::vector<uint8_t> MixedStream() {
  std::vector<uint8_t> stream;
  const auto add = [&](proto::PacketType type, uint8_t opcode, std::vector<uint8_t> payload) {
    const auto frame = proto::MakeFrame(type, opcode, payload);
    stream.insert(stream.end(), frame.begin(), frame.end());
  };
  std::vector<uint8_t> data{0x01, 0x40, 0x00};
  data.resize(3 + 64, 'x');
  while (stream.size() < (1u << 20)) {
    add(proto::PacketType::kConfirm, 0x4E, {0x00});                       // SET_EVENT_FILTER
    add(proto::PacketType::kIndication, 0x10, data);                      // SPP_INCOMING_DATA
    add(proto::PacketType::kIndication, 0x50, {1, 2, 3, 4, 5, 6, 0x07});  // ACL, silent status
    add(proto::PacketType::kConfirm, 0x0F, {0x00, 0x01});                 // SPP_SEND_DATA
    add(proto::PacketType::kIndication, 0x3E, {0x00});                    // port status
  }
  return stream;
}

// A line that serves one buffer over and over, as fast as a read can copy.
class ReplayLine final : public platform::SerialLine {
 public:
  explicit ReplayLine(const std::vector<uint8_t>& bytes) : bytes_(bytes) {}
  void Rewind() { at_ = 0; }
  bool IsOpen() const override { return true; }
  const std::string& Path() const override { return name_; }
  platform::SerialStatus Configure(const platform::LineSettings&) override { return {}; }
  void Close() override {}
  platform::TransferResult Read(uint8_t* buffer, std::size_t count,
                                const platform::ReadTimeouts&) override {
    const std::size_t n = std::min(count, bytes_.size() - at_);
    std::copy_n(bytes_.data() + at_, n, buffer);
    at_ += n;
    return {n, {}};
  }
  platform::TransferResult Write(const uint8_t*, std::size_t count, uint32_t) override {
    return {count, {}};
  }
  platform::Support SetDtr(bool) override { return platform::Support::kDone; }
  platform::Support SetRts(bool) override { return platform::Support::kDone; }
  platform::Support SetBreak(bool) override { return platform::Support::kDone; }
  std::optional<std::size_t> BytesWaiting() override { return bytes_.size() - at_; }
  void Purge(bool, bool) override {}
  std::optional<platform::LineCounters> Counters() override { return std::nullopt; }

 private:
  const std::vector<uint8_t>& bytes_;
  std::size_t at_ = 0;
  std::string name_ = "replay";
};

void BM_PanelPollCycle(benchmark::State& state) {
  const auto stream = MixedStream();
  auto line = std::make_shared<ReplayLine>(stream);
  platform::FakeClock clock;
  platform::FakeUserDialogs dialogs;
  smart::PanelApp app(clock, clock, dialogs);
  app.Connect({}, line);
  clock.Advance(platform::Millis{100});
  for (auto _ : state) {
    line->Rewind();
    app.PollCycle(smart::PanelApp::kPollTimer);
    benchmark::DoNotOptimize(app.status.Take());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * stream.size()));
}
BENCHMARK(BM_PanelPollCycle)->Unit(benchmark::kMillisecond);

class CountingSink final : public proto::ReceiveItemSink {
 public:
  void DeliverItem(proto::ItemKind, std::span<const uint8_t> bytes) override {
    count += bytes.size();
  }
  bool HasRoomForTwoItems() override { return true; }
  std::size_t count = 0;
};

void BM_WorkbenchFramer(benchmark::State& state) {
  const auto stream = MixedStream();
  for (auto _ : state) {
    CountingSink sink;
    proto::ReceiveFramer framer(sink);
    proto::FeedStream(framer, stream);
    benchmark::DoNotOptimize(sink.count);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * stream.size()));
}
BENCHMARK(BM_WorkbenchFramer)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  tarvo::bench::LineRateReporter reporter(921600);
  benchmark::RunSpecifiedBenchmarks(&reporter);
  return 0;
}
