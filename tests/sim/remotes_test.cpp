// Remote device behaviours the control panel talks to: headset, audio gateway, dial-up client,
// source and sink, each on the model in-process with a fake clock; pairings of a module without
// EEPROM; the firmware-dependent record handle layout; event faults.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <fmt/format.h>

#include "proto/payload_builder.h"
#include "sim/remotes/at_lines.h"
#include "sim/remotes/source_behaviour.h"
#include "sim/runner/control_executor.h"
#include "tests/sim/sim_host.h"

namespace tarvo::sim::testing {
namespace {

using proto::Opcode;
using proto::PacketType;

constexpr const char* kRemotes = R"({
  "module": { "ports_to_open": 15, "pin": "1234", "eeprom": false,
              "timing": { "page_ms": 40, "rfcomm_ms": 30, "sdap_ms": 20, "sco_ms": 20 } },
  "devices": [
    { "address": "00:16:94:2B:0C:7E", "name": "Headset",
      "services": [ { "uuid": "0x1108", "channel": 1, "name": "Headset",
                      "behaviour": { "type": "headset", "answer_ms": 100 } } ] },
    { "address": "00:1A:7D:DA:71:13", "name": "Phone",
      "services": [ { "uuid": "0x1112", "channel": 3, "name": "Voice Gateway",
                      "behaviour": { "type": "audio-gateway" } },
                    { "uuid": "0x1101", "channel": 1,
                      "behaviour": { "type": "source", "pattern": 1000, "chunk": 100,
                                     "interval_ms": 0, "rate_bps": 10000 } } ] },
    { "address": "00:80:25:1E:4B:02", "name": "Laptop",
      "services": [ { "uuid": "0x1101", "channel": 1,
                      "behaviour": { "type": "dun-client", "dial_ms": 500, "text": "PPP data" } } ] },
    { "address": "00:0B:CE:05:66:A1", "name": "Printer", "pin": "1234",
      "services": [ { "uuid": "0x1101", "channel": 1, "behaviour": { "type": "sink" } } ] }
  ]
})";

const proto::BdAddress kPhone = kEcho;
const proto::BdAddress kLaptop = kSource;

Scenario RemotesScenario() {
  return ParseScenario(kRemotes, "remotes");
}

std::vector<uint8_t> Link(uint8_t port, const proto::BdAddress& peer, uint8_t channel) {
  return Concat({{port}, Bytes(peer), {channel}});
}

std::vector<uint8_t> SendData(uint8_t port, std::string_view text) {
  proto::PayloadBuilder p;
  p.U8(port).U16(static_cast<uint16_t>(text.size())).Text(text);
  return p.Take();
}

// The texts of the SPP_INCOMING_DATA frames for `port`, one per frame.
std::vector<std::string> Texts(const std::vector<Frame>& frames, uint8_t port) {
  std::vector<std::string> texts;
  for (const Frame& f : frames) {
    if (f.Is(PacketType::kIndication, Opcode::SPP_INCOMING_DATA) && f.payload[0] == port) {
      texts.emplace_back(f.payload.begin() + 3, f.payload.end());
    }
  }
  return texts;
}

const Frame* Find(const std::vector<Frame>& frames, PacketType type, Opcode opcode) {
  for (const Frame& f : frames) {
    if (f.Is(type, opcode)) return &f;
  }
  return nullptr;
}

// Moves time 1 ms at a time until an indication of `opcode` has arrived; returns every frame
// received on the way.
std::vector<Frame> Until(SimHost& host, Opcode opcode, int64_t limit_ms = 1000) {
  std::vector<Frame> frames;
  for (int64_t waited = 0; waited <= limit_ms; ++waited) {
    for (Frame& f : host.TakeFrames()) frames.push_back(std::move(f));
    if (Find(frames, PacketType::kIndication, opcode) != nullptr) return frames;
    host.Advance(1);
  }
  ADD_FAILURE() << "no " << proto::OpcodeName(opcode);
  return frames;
}

class NoProgram final : public ProgramControl {
 public:
  void SendNoise(uint64_t) override {}
  void StartFlood(uint64_t, std::size_t) override {}
  void SetSink(bool) override {}
  void Quit() override {}
  void HostBreak() override {}
};

struct Remotes : ::testing::Test {
  SimHost host{RemotesScenario()};
  NoProgram program;
  ControlExecutor executor{host.module, program};

  std::string Run(const std::string& line) {
    const auto answer = executor.Run(line);
    return answer.empty() ? "" : answer.front();
  }
  void Open(uint8_t port, const proto::BdAddress& peer, uint8_t channel) {
    host.Exchange(Opcode::SPP_ESTABLISH_LINK, Link(port, peer, channel), 100);
  }
};

TEST(AtLines, EveryCrOrLfEndsALineAndEmptyLinesAreDropped) {
  struct Row {
    std::vector<std::string> chunks;
    std::vector<std::string> lines;
  };
  const Row rows[] = {
      {{"AT+CKPD=200\r"}, {"AT+CKPD=200"}},
      {{"\r\nRING\r\n"}, {"RING"}},
      {{"\r\nO", "K\r\n\r\n+VGS:07\r\n"}, {"OK", "+VGS:07"}},
      {{"AT+VGM=1"}, {}},  // not ended yet
  };
  for (const Row& row : rows) {
    AtLines lines;
    std::vector<std::string> got;
    for (const std::string& chunk : row.chunks) {
      for (std::string& line : lines.Add(AsBytes(chunk))) got.push_back(std::move(line));
    }
    EXPECT_EQ(got, row.lines) << row.chunks.front();
  }
}

TEST(AtLines, GainsAreOneOrTwoDigitsUpTo15) {
  const std::pair<const char*, std::optional<uint8_t>> rows[] = {{"7", 7},
                                                                 {"07", 7},
                                                                 {"15", 15},
                                                                 {"16", std::nullopt},
                                                                 {"123", std::nullopt},
                                                                 {"", std::nullopt},
                                                                 {"a1", std::nullopt}};
  for (const auto& [text, gain] : rows) EXPECT_EQ(ParseGain(text), gain) << text;
}

// The panel's audio gateway (port 3) rings the remote headset; the headset answers with its
// button after answer_ms, and takes the gateway's gain indications.
TEST_F(Remotes, HeadsetAnswersRingWithItsButton) {
  Open(3, kHeadset, 1);
  auto frames = host.Exchange(Opcode::SPP_SEND_DATA, SendData(3, "\r\nRING\r\n"), 99);
  EXPECT_TRUE(Texts(frames, 3).empty());
  host.Advance(1);
  EXPECT_EQ(Texts(host.TakeFrames(), 3), std::vector<std::string>{"AT+CKPD=200\r"});

  host.Exchange(Opcode::SPP_SEND_DATA, SendData(3, "\r\n+VGS:12\r\n"), 10);
  host.Exchange(Opcode::SPP_SEND_DATA, SendData(3, "\r\n+VGM=03\r\n"), 10);
  const std::string described = Run("remote 3 nothing");
  EXPECT_EQ(described, "error: a headset takes: button | gain speaker|mic 0..15");
  EXPECT_EQ(Run("button 3").rfind("ok port 3: headset, 1 rings, 2 presses", 0), 0u);
  EXPECT_NE(Run("gain 3 mic 5").find("speaker 12 mic 5"), std::string::npos);
  host.Advance(0);
  EXPECT_EQ(Texts(host.TakeFrames(), 3),
            (std::vector<std::string>{"AT+CKPD=200\r", "AT+VGM=05\r"}));
}

struct GatewayRow {
  const char* name;
  const char* line;
  std::vector<std::string> replies;
  bool audio_opens;
};

class GatewayAnswers : public ::testing::TestWithParam<GatewayRow> {};

// The panel's headset (port 4) talks to a remote phone's audio gateway.
TEST_P(GatewayAnswers, EachLineGetsItsAnswer) {
  SimHost host(RemotesScenario());
  host.Exchange(Opcode::SPP_ESTABLISH_LINK, Link(4, kPhone, 3), 100);
  const auto frames = host.Exchange(Opcode::SPP_SEND_DATA, SendData(4, GetParam().line), 50);
  ASSERT_TRUE(frames[0].Is(PacketType::kConfirm, Opcode::SPP_SEND_DATA)) << "the confirm first";
  EXPECT_EQ(frames[0].payload, (std::vector<uint8_t>{0, 4}));
  EXPECT_EQ(Texts(frames, 4), GetParam().replies);
  const Frame* sco = Find(frames, PacketType::kIndication, Opcode::GAP_ESTABLISH_SCO_LINK);
  EXPECT_EQ(sco != nullptr, GetParam().audio_opens);
  if (sco != nullptr) {
    EXPECT_EQ(sco->payload, Concat({{0}, Bytes(kPhone)}));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Lines, GatewayAnswers,
    ::testing::Values(GatewayRow{"speaker-gain", "AT+VGS=07\r", {"\r\nOK\r\n"}, false},
                      GatewayRow{"mic-gain-one-digit", "AT+VGM=1\r", {"\r\nOK\r\n"}, false},
                      GatewayRow{"keypad-opens-audio", "AT+CKPD=200\r", {"\r\nOK\r\n"}, true},
                      GatewayRow{"keypad-lower-case", "at+ckpd=200\r", {"\r\nOK\r\n"}, true},
                      GatewayRow{"gain-out-of-range", "AT+VGS=123\r", {"\r\nERROR\r\n"}, false},
                      GatewayRow{"other-command", "ATD5551234\r", {"\r\nERROR\r\n"}, false},
                      GatewayRow{"two-lines-two-answers",
                                 "AT+VGS=08\rAT+XYZ\r",
                                 {"\r\nOK\r\n", "\r\nERROR\r\n"},
                                 false}),
    RowName<GatewayRow>);

TEST_F(Remotes, GatewayKeypadTogglesAudioAndRingsOnCommand) {
  Open(4, kPhone, 3);
  host.Exchange(Opcode::SPP_SEND_DATA, SendData(4, "AT+CKPD=200\r"), 50);
  ASSERT_TRUE(host.ctx().links.sco_peer);
  const auto frames = host.Exchange(Opcode::SPP_SEND_DATA, SendData(4, "AT+CKPD=200\r"), 50);
  EXPECT_FALSE(host.ctx().links.sco_peer);
  const Frame* released = Find(frames, PacketType::kIndication, Opcode::GAP_RELEASE_SCO_LINK);
  ASSERT_NE(released, nullptr);
  EXPECT_EQ(released->payload, (std::vector<uint8_t>{0, 0x13}));

  EXPECT_EQ(Run("ring 4").rfind("ok port 4: audio gateway, 1 rings", 0), 0u);
  EXPECT_EQ(Run("gain 4 speaker 9").rfind("ok", 0), 0u);
  EXPECT_EQ(Texts(host.TakeFrames(), 4),
            (std::vector<std::string>{"\r\nRING\r\n", "\r\n+VGS:09\r\n"}));
}

// RING goes in a packet of its own, after the OK and after the confirm of the request that
// caused it, so a host that handles one line per packet sees it while it waits.
TEST(GatewayRing, RingsOnceAfterTheFirstMicrophoneGain) {
  Scenario scenario = RemotesScenario();
  scenario.devices[1].services[0].behaviour["ring_on_connect"] = true;
  SimHost host(std::move(scenario));
  host.Exchange(Opcode::SPP_ESTABLISH_LINK, Link(4, kPhone, 3), 100);
  auto frames = host.Exchange(Opcode::SPP_SEND_DATA, SendData(4, "AT+VGM=01\r"), 10);
  ASSERT_TRUE(frames[0].Is(PacketType::kConfirm, Opcode::SPP_SEND_DATA));
  EXPECT_EQ(Texts(frames, 4), (std::vector<std::string>{"\r\nOK\r\n", "\r\nRING\r\n"}));
  frames = host.Exchange(Opcode::SPP_SEND_DATA, SendData(4, "AT+VGM=01\r"), 10);
  EXPECT_EQ(Texts(frames, 4), std::vector<std::string>{"\r\nOK\r\n"});
}

// A remote computer opens the panel's dial-up port, dials once the modem had time to come up,
// and sends its data after CONNECT.
TEST_F(Remotes, DialUpClientDialsThenSendsAfterConnect) {
  ASSERT_EQ(Run("incoming 00:80:25:1E:4B:02 2 1").rfind("ok", 0), 0u);
  Until(host, Opcode::SPP_INCOMMING_LINK_ESTABLISHED);
  host.Advance(499);
  EXPECT_TRUE(Texts(host.TakeFrames(), 2).empty());
  host.Advance(1);
  EXPECT_EQ(Texts(host.TakeFrames(), 2), std::vector<std::string>{"ATD*99#\r"});
  host.Exchange(Opcode::SPP_SEND_DATA, SendData(2, "\r\nOK\r\n"), 100);
  EXPECT_TRUE(Texts(host.TakeFrames(), 2).empty()) << "no data before CONNECT";
  host.Exchange(Opcode::SPP_SEND_DATA, SendData(2, "\r\nCONN"), 0);
  const auto frames = host.Exchange(Opcode::SPP_SEND_DATA, SendData(2, "ECT 115200\r\n"), 100);
  EXPECT_EQ(Texts(frames, 2), std::vector<std::string>{"PPP data"});
  EXPECT_EQ(Run("send 2 AT H"),
            "ok port 2: dial-up client, 1 dials, connected, 8 of 8 bytes "
            "sent, 24 received");
}

TEST(SourcePace, ALineRateStretchesThePauseAfterEachChunk) {
  struct Row {
    uint32_t rate_bps;
    int64_t interval_ms;
    std::size_t chunk;
    int64_t pause_ms;
  };
  const Row rows[] = {{0, 5, 330, 5},
                      {115200, 5, 330, 29},
                      {115200, 50, 330, 50},
                      {9600, 0, 1, 2},
                      {10000, 0, 100, 100}};
  for (const Row& row : rows) {
    SourceOptions options;
    options.rate_bps = row.rate_bps;
    options.interval = platform::Millis{row.interval_ms};
    SourceBehaviour source(options);
    EXPECT_EQ(source.PauseAfter(row.chunk).count(), row.pause_ms) << row.rate_bps;
  }
}

TEST_F(Remotes, SourceKeepsToItsRateInCommandAndTransparentMode) {
  host.Send(Opcode::SPP_ESTABLISH_LINK, Link(1, kPhone, 1));
  EXPECT_EQ(Texts(Until(host, Opcode::SPP_LINK_ESTABLISHED), 1).size(), 1u)
      << "the first chunk at once";
  host.Advance(99);
  EXPECT_TRUE(Texts(host.TakeFrames(), 1).empty()) << "100 bytes take 100 ms at 10000 bps";
  host.Advance(1);
  EXPECT_EQ(Texts(host.TakeFrames(), 1).size(), 1u);

  ASSERT_EQ(host.Confirm(Opcode::SPP_TRANSPARENT_MODE, {1}).payload, (std::vector<uint8_t>{0, 1}));
  host.Advance(100);
  const auto items = host.TakeAll();
  ASSERT_EQ(items.size(), 1u);
  ASSERT_EQ(items[0].kind, Received::Kind::kRaw);
  EXPECT_EQ(items[0].raw.size(), 100u);
  EXPECT_EQ(items[0].raw[0], 200) << "the pattern goes on where it was";

  host.SendBreak();
  host.TakeAll();
  EXPECT_EQ(Run("send 1 pattern 3").rfind("ok", 0), 0u);
  host.Advance(0);
  EXPECT_EQ(Texts(host.TakeFrames(), 1), (std::vector<std::string>{std::string("\0\1\2", 3)}));
}

TEST_F(Remotes, SinkRecordsToTheFileItIsGivenByteForByte) {
  const auto path = std::filesystem::path(::testing::TempDir()) / "sink_record.bin";
  std::filesystem::remove(path);
  Open(1, kLocked, 1);
  host.Exchange(Opcode::SPP_SEND_DATA, SendData(1, "before"), 0);
  ASSERT_EQ(Run("record 1 " + path.string()).rfind("ok", 0), 0u);
  host.Exchange(Opcode::SPP_SEND_DATA, SendData(1, "abc"), 0);
  ASSERT_EQ(host.Confirm(Opcode::SPP_TRANSPARENT_MODE, {1}).payload[0], 0);
  host.SendBytes({0x00, 0xFF, 0x02, 0x03});
  host.SendBreak();
  host.TakeAll();
  host.Exchange(Opcode::SPP_RELEASE_LINK, {1}, 50);
  std::ifstream in(path, std::ios::binary);
  const std::vector<uint8_t> kept(std::istreambuf_iterator<char>(in), {});
  EXPECT_EQ(kept, (std::vector<uint8_t>{'a', 'b', 'c', 0x00, 0xFF, 0x02, 0x03}));
  EXPECT_EQ(Run("record 1 /nonexistent/dir/x"), "error: no link on port 1");
}

// Without an EEPROM the module reports a new pairing as a WRITE_NVS of the pairing area, forgets
// it at a restart, and knows it again once the host writes its mirror back.
TEST_F(Remotes, PairingWithoutEepromIsMirroredAndForgottenAtRestart) {
  host.Send(Opcode::SPP_ESTABLISH_LINK, Link(1, kLocked, 1));
  host.Advance(100);
  const auto frames = host.TakeFrames();
  const Frame* nvs = Find(frames, PacketType::kIndication, Opcode::WRITE_NVS);
  ASSERT_NE(nvs, nullptr);
  const std::vector<uint8_t> area = Concat({{1}, Bytes(kLocked), std::vector<uint8_t>(42, 0xFF)});
  EXPECT_EQ(nvs->payload, Concat({{0xC3, 0x02, 49}, area}));  // address 707, 49 bytes

  host.Exchange(Opcode::SPP_RELEASE_LINK, {1}, 50);
  host.Send(Opcode::RESET);
  ASSERT_TRUE(host.WaitFor(PacketType::kIndication, Opcode::VELDA_READY, 1000));
  EXPECT_EQ(host.Confirm(Opcode::GAP_LIST_PAIRED_DEVICES).payload, (std::vector<uint8_t>{0, 0}));
  EXPECT_EQ(host.Confirm(Opcode::WRITE_NVS, Concat({{0xC3, 0x02, 49}, area})).payload[0], 0);
  EXPECT_EQ(host.Confirm(Opcode::GAP_LIST_PAIRED_DEVICES).payload,
            Concat({{0, 1}, Bytes(kLocked)}));
}

TEST(RecordHandles, Firmware0106SwapsTheBytesOfEachHalf) {
  const std::pair<const char*, std::vector<uint8_t>> rows[] = {
      {"0212", {0x00, 0x00, 0x01, 0x00}},  // 0x00010000, least significant byte first
      {"0106", {0x00, 0x00, 0x00, 0x01}},
  };
  for (const auto& [firmware, handle] : rows) {
    Scenario scenario = RemotesScenario();
    scenario.module.firmware = firmware;
    SimHost host(std::move(scenario));
    ASSERT_EQ(host.Confirm(Opcode::SDAP_CONNECT, Bytes(kPhone)).payload[0], 0);
    const Frame found = host.Confirm(Opcode::SDAP_SERVICE_REQUEST, {1, 0x12, 0x11});
    ASSERT_EQ(found.payload.size(), 6u);
    EXPECT_EQ(std::vector<uint8_t>(found.payload.begin() + 2, found.payload.end()), handle)
        << firmware;
    // What a host makes of it, reordered for 0106, finds the attribute.
    std::vector<uint8_t> request =
        std::vector<uint8_t>(found.payload.begin() + 2, found.payload.end());
    if (std::string(firmware) == "0106") request = {request[1], request[0], request[3], request[2]};
    request.insert(request.end(), {1, 0x04, 0x00});
    const Frame attribute = host.Confirm(Opcode::SDAP_ATTRIBUTE_REQUEST, request);
    ASSERT_EQ(attribute.payload[0], 0) << firmware;
    const std::size_t length = attribute.payload[1] | (attribute.payload[2] << 8);
    ASSERT_EQ(attribute.payload.size(), 3 + length);
    EXPECT_EQ(attribute.payload[2 + length], 3) << "the RFCOMM channel is the last byte";
  }
}

TEST(EventFaults, AuthenticationFailsWhateverThePin) {
  SimHost host(RemotesScenario());
  host.ctx().faults.Add(*ParseFaultRule("auth-fail 1", nullptr));
  host.Send(Opcode::SPP_ESTABLISH_LINK, Link(1, kLocked, 1));
  host.Advance(100);
  const auto frames = host.TakeFrames();
  const Frame* acl = Find(frames, PacketType::kIndication, Opcode::GAP_ACL_ESTABLISHED);
  ASSERT_NE(acl, nullptr);
  EXPECT_EQ(acl->payload[6], 0x05);
  // The count is used up: the next attempt pairs.
  host.Send(Opcode::SPP_ESTABLISH_LINK, Link(1, kLocked, 1));
  const auto link = host.WaitFor(PacketType::kIndication, Opcode::SPP_LINK_ESTABLISHED, 200);
  ASSERT_TRUE(link);
  EXPECT_EQ(link->payload[0], 0);
}

TEST(EventFaults, AudioLinkFailsWithTheGivenStatus) {
  SimHost host(RemotesScenario());
  host.ctx().faults.Add(*ParseFaultRule("sco-fail 0x0D", nullptr));
  host.Exchange(Opcode::SPP_ESTABLISH_LINK, Link(4, kPhone, 3), 100);
  const auto frames =
      host.Exchange(Opcode::GAP_ESTABLISH_SCO_LINK, Concat({Bytes(kPhone), {0x80, 0}}), 50);
  EXPECT_EQ(frames[0].payload[0], 0) << "the confirm says it is under way";
  const Frame* sco = Find(frames, PacketType::kIndication, Opcode::GAP_ESTABLISH_SCO_LINK);
  ASSERT_NE(sco, nullptr);
  EXPECT_EQ(sco->payload, Concat({{0x0D}, Bytes(kPhone)}));
  EXPECT_FALSE(host.ctx().links.sco_peer);
}

TEST(EventFaults, SendDataStatusesComeFromStatusRules) {
  for (const uint8_t status : {uint8_t{0x1E}, uint8_t{0x1F}}) {
    SimHost host(RemotesScenario());
    host.Exchange(Opcode::SPP_ESTABLISH_LINK, Link(1, kLocked, 1), 100);
    host.ctx().faults.Add(
        *ParseFaultRule(fmt::format("status SPP_SEND_DATA {} 1", status), nullptr));
    EXPECT_EQ(host.Confirm(Opcode::SPP_SEND_DATA, SendData(1, "x")).payload,
              (std::vector<uint8_t>{status, 1}));
    EXPECT_EQ(host.Confirm(Opcode::SPP_SEND_DATA, SendData(1, "x")).payload,
              (std::vector<uint8_t>{0, 1}));
  }
}

}  // namespace
}  // namespace tarvo::sim::testing
