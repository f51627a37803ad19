#include "tests/sim/sim_host.h"

#include <gtest/gtest.h>

#include "proto/receive_framer.h"
#include "sim/model/number_text.h"
#include "sim/remotes/behaviour_registry.h"

namespace tarvo::sim::testing {
namespace {

constexpr const char* kScenario = R"({
  "module": {
    "name": "Tarvo Sim", "address": "00:11:22:33:44:55", "pin": "0000", "firmware": "0212",
    "timing": { "reset_ms": 100, "inquiry_ms": 1000, "page_ms": 40, "page_timeout_ms": 2000,
                "rfcomm_ms": 30, "sdap_ms": 20, "remote_name_ms": 40, "release_ms": 10,
                "sco_ms": 20 }
  },
  "devices": [
    { "address": "00:1A:7D:DA:71:13", "name": "Phone", "class_of_device": "0x5A020C",
      "found_after_ms": 100,
      "services": [
        { "uuid": "0x1101", "channel": 1, "name": "Serial Port", "behaviour": { "type": "echo" } },
        { "uuid": "0x1103", "channel": 2, "name": "Dial-up", "behaviour": { "type": "echo" } },
        { "uuid": "0x1112", "channel": 3, "name": "Voice Gateway", "behaviour": { "type": "sink" } }
      ] },
    { "address": "00:0B:CE:05:66:A1", "name": "Printer", "class_of_device": "0x040680",
      "pin": "1234", "found_after_ms": 200,
      "services": [
        { "uuid": "0x1101", "channel": 1, "behaviour": { "type": "sink", "busy_every": 3 } }
      ] },
    { "address": "00:80:25:1E:4B:02", "name": "Logger", "found_after_ms": 300,
      "services": [
        { "uuid": "0x1101", "channel": 2,
          "behaviour": { "type": "source", "text": "hello", "interval_ms": 10 } }
      ] },
    { "address": "00:16:94:2B:0C:7E", "name": "Headset", "class_of_device": "0x200404",
      "found_after_ms": 400,
      "services": [
        { "uuid": "0x1108", "channel": 1, "name": "Headset", "behaviour": { "type": "sink" } }
      ] }
  ]
})";

class Collector final : public proto::ReceiveItemSink {
 public:
  explicit Collector(std::vector<Received>& out) : out_(out) {}
  void DeliverItem(proto::ItemKind kind, std::span<const uint8_t> bytes) override {
    Received item;
    if (kind == proto::ItemKind::kFrame) {
      const auto view = proto::ParseFrame(bytes);
      item.frame.type = view->type;
      item.frame.opcode = view->opcode;
      item.frame.payload.assign(view->payload.begin(), view->payload.end());
    } else {
      item.kind = Received::Kind::kRaw;
      item.raw.assign(bytes.begin(), bytes.end());
    }
    out_.push_back(std::move(item));
  }
  bool HasRoomForTwoItems() override { return true; }

 private:
  std::vector<Received>& out_;
};

}  // namespace

std::string Frame::Describe() const {
  return std::string(proto::PacketTypeWord(type)) + " " + std::string(proto::OpcodeName(opcode)) +
         " " + proto::FormatHexPairs(payload, 24);
}

Scenario TestScenario() {
  return ParseScenario(kScenario, "test scenario");
}

SimHost::SimHost(Scenario scenario, bool power_on)
    : module(std::move(scenario.module), std::move(scenario.devices), DefaultBehaviours(), clock,
             clock, link.module_output()) {
  link.Attach(module);
  if (power_on) {
    module.PowerOn();
    TakeAll();
  }
}

void SimHost::Send(proto::Opcode opcode, const std::vector<uint8_t>& payload) {
  SendBytes(proto::MakeFrame(proto::PacketType::kRequest, +opcode, payload));
}

void SimHost::SendBytes(const std::vector<uint8_t>& bytes) {
  link.host().Write(bytes.data(), bytes.size());
}

void SimHost::SendBreak() {
  link.host().SetBreak(true);
  link.host().SetBreak(false);
}

void SimHost::Advance(int64_t ms) {
  clock.Advance(platform::Millis{ms});
}

std::vector<Received> SimHost::TakeAll() {
  std::vector<Received> out;
  for (MemoryLink::Item& item : MemoryLink::Drain(link.host())) {
    if (item.is_break) {
      Received brk;
      brk.kind = Received::Kind::kBreak;
      out.push_back(std::move(brk));
      continue;
    }
    // A host reads what one write of the module holds as one stream that ends in a gap.
    Collector collector(out);
    proto::ReceiveFramer framer(collector);
    proto::FeedStream(framer, item.bytes);
  }
  return out;
}

std::vector<Frame> SimHost::TakeFrames() {
  std::vector<Frame> frames = std::move(pending_);
  pending_.clear();
  for (Received& item : TakeAll()) {
    if (item.kind != Received::Kind::kFrame) {
      ADD_FAILURE() << "expected only frames, got "
                    << (item.kind == Received::Kind::kBreak
                            ? "a break"
                            : "raw data " + proto::FormatHexPairs(item.raw, 24));
      continue;
    }
    frames.push_back(std::move(item.frame));
  }
  return frames;
}

std::vector<Frame> SimHost::Exchange(proto::Opcode opcode, const std::vector<uint8_t>& payload,
                                     int64_t ms) {
  Send(opcode, payload);
  Advance(ms);
  return TakeFrames();
}

std::optional<Frame> SimHost::WaitFor(proto::PacketType type, proto::Opcode opcode, int64_t ms) {
  for (int64_t waited = 0;; waited += 10) {
    std::vector<Frame> frames = TakeFrames();
    for (std::size_t i = 0; i < frames.size(); ++i) {
      if (frames[i].Is(type, opcode)) {
        pending_.assign(frames.begin() + static_cast<std::ptrdiff_t>(i + 1), frames.end());
        return frames[i];
      }
    }
    if (waited >= ms) return std::nullopt;
    Advance(10);
  }
}

Frame SimHost::Await(proto::Opcode request, const std::vector<uint8_t>& payload,
                     proto::PacketType type, proto::Opcode opcode, int64_t ms) {
  pending_.clear();
  TakeAll();
  Send(request, payload);
  auto frame = WaitFor(type, opcode, ms);
  if (!frame) {
    ADD_FAILURE() << "no " << proto::PacketTypeWord(static_cast<uint8_t>(type)) << " "
                  << proto::OpcodeName(opcode) << " after " << proto::OpcodeName(request);
    return Frame{};
  }
  return *frame;
}

std::vector<uint8_t> Bytes(const proto::BdAddress& address) {
  return std::vector<uint8_t>(address.begin(), address.end());
}

std::vector<uint8_t> Concat(std::initializer_list<std::vector<uint8_t>> parts) {
  std::vector<uint8_t> out;
  for (const auto& part : parts) out.insert(out.end(), part.begin(), part.end());
  return out;
}

}  // namespace tarvo::sim::testing
