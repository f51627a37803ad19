#include "tests/smart/panel_fixture.h"

#include "proto/frame.h"
#include "proto/hex_text.h"
#include "sim/remotes/behaviour_registry.h"

namespace tarvo::smart::testing {

std::vector<SentFrame> SplitFrames(const std::vector<uint8_t>& bytes) {
  std::vector<SentFrame> frames;
  std::size_t at = 0;
  while (at < bytes.size()) {
    if (bytes.size() - at < 7) {
      ADD_FAILURE() << "trailing bytes: " << proto::FormatHexPairs(std::span(bytes).subspan(at));
      break;
    }
    const std::size_t length = bytes[at + 3] | (bytes[at + 4] << 8);
    const auto view =
        proto::ParseFrame(std::span(bytes).subspan(at, std::min(length + 7, bytes.size() - at)));
    if (!view) {
      ADD_FAILURE() << "not a frame at " << at << ": "
                    << proto::FormatHexPairs(std::span(bytes).subspan(at));
      break;
    }
    frames.push_back({view->type, view->opcode, {view->payload.begin(), view->payload.end()}});
    at += length + 7;
  }
  return frames;
}

std::vector<uint8_t> Hex(const char* text) {
  return *proto::ParseHexPairs(text);
}

std::shared_ptr<platform::SerialLine> Borrow(platform::SerialLine& line) {
  return std::shared_ptr<platform::SerialLine>(&line, [](platform::SerialLine*) {});
}

PanelFixture::PanelFixture() = default;

void PanelFixture::ConnectQuiet(bool auto_baud, std::shared_ptr<platform::SerialLine> through) {
  ConnectOptions options;
  options.auto_baud = auto_baud;
  ASSERT_TRUE(app.Connect(options, through ? std::move(through) : Borrow(line.host())));
  Advance(100);
  SentBytes();
  Lines();
}

void PanelFixture::Module(proto::PacketType type, proto::Opcode opcode,
                          const std::vector<uint8_t>& payload) {
  const auto frame = proto::MakeFrame(type, +opcode, payload);
  line.module().Write(frame.data(), frame.size());
}

std::vector<uint8_t> PanelFixture::SentBytes() {
  std::vector<uint8_t> out(line.module().Queued() + 1);
  std::size_t got = 0;
  // Breaks split the queue; read on until nothing is left.
  for (int i = 0; i < 16 && got < out.size(); ++i) {
    const auto result = line.module().Read(out.data() + got, out.size() - got, {});
    got += result.bytes;
    if (result.bytes == 0 && line.module().Queued() == 0) break;
  }
  out.resize(got);
  return out;
}

std::vector<SentFrame> PanelFixture::Sent() {
  return SplitFrames(SentBytes());
}

SimOnLine::SimOnLine(platform::MemoryLine::End& end, sim::Scenario scenario,
                     platform::FakeClock& clock, const sim::BehaviourRegistry& behaviours)
    : end_(end),
      module_(std::make_unique<sim::Module>(std::move(scenario.module), std::move(scenario.devices),
                                            behaviours, clock, clock, *this)) {
  end_.OnArrival([this] { Pump(); });
}

void SimOnLine::Write(std::span<const uint8_t> bytes) {
  end_.Write(bytes.data(), bytes.size());
}

void SimOnLine::Break() {
  end_.SetBreak(true);
  end_.SetBreak(false);
}

void SimOnLine::Pump() {
  std::vector<uint8_t> buffer;
  for (;;) {
    const auto waiting = end_.BytesWaiting().value_or(0);
    const uint32_t breaks = end_.Counters()->breaks;
    if (breaks != breaks_) {
      breaks_ = breaks;
      module_->ReceiveBreak();
    }
    if (waiting == 0) {
      if (end_.Queued() == 0) return;
      continue;
    }
    buffer.resize(waiting);
    const auto got = end_.Read(buffer.data(), waiting, {}).bytes;
    module_->Receive(std::span(buffer).first(got));
  }
}

}  // namespace tarvo::smart::testing
