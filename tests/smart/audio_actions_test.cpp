// The dialog's voice gateway and headset buttons as core operations, against frames the test
// reads off the cable: what each sends, the levels' limits and status lines, the messages.
#include <gtest/gtest.h>

#include "proto/opcodes.h"
#include "smart/module/at_senders.h"
#include "smart/module/audio_actions.h"
#include "tests/smart/panel_fixture.h"

namespace tarvo::smart::testing {
namespace {

using proto::Opcode;

constexpr proto::BdAddress kDevice{0x13, 0x71, 0xDA, 0x7D, 0x1A, 0x00};
const char* const kNoDevice = "Please select a device from the Inquiry list";
const char* const kNoGateway =
    "No Device paired. Pls first connect from Mobile Phone to this service. The information will "
    "be stored automatically.";

std::string Name(const std::string& name) {
  std::string out = name;
  for (char& c : out) c = (c == '-') ? '_' : c;
  return out;
}

std::vector<uint8_t> SppData(uint8_t port, const std::string& text) {
  std::vector<uint8_t> payload{port, static_cast<uint8_t>(text.size()), 0};
  payload.insert(payload.end(), text.begin(), text.end());
  return payload;
}

struct Request {
  uint8_t opcode;
  std::vector<uint8_t> payload;
  bool operator==(const Request&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Request& r) {
  out << proto::OpcodeName(r.opcode);
  for (uint8_t b : r.payload) out << ' ' << std::hex << int{b};
  return out;
}

class AudioActionsTest : public PanelFixture {
 protected:
  void SetUp() override {
    ConnectQuiet();
    app.CurrentOperation = 0;
  }
  std::vector<Request> Requests() {
    std::vector<Request> out;
    for (auto& frame : Sent()) out.push_back({frame.opcode, std::move(frame.payload)});
    return out;
  }
  std::vector<std::string> Messages() {
    std::vector<std::string> out;
    for (const auto& record : dialogs.records()) out.push_back(record.text);
    return out;
  }
};

struct SenderRow {
  std::string name;
  std::function<void(PanelApp&)> send;
  std::vector<uint8_t> payload;
};

class AtSenderTest : public AudioActionsTest, public ::testing::WithParamInterface<SenderRow> {};

TEST_P(AtSenderTest, SendsItsTextAsOnePacket) {
  app.mic_gain = 7;
  app.speaker_volume = 15;
  GetParam().send(app);
  EXPECT_EQ(Requests(), (std::vector<Request>{{+Opcode::SPP_SEND_DATA, GetParam().payload}}));
}

INSTANTIATE_TEST_SUITE_P(
    Table, AtSenderTest,
    ::testing::Values(
        SenderRow{"ok", [](PanelApp& a) { SendOk(a, 3); }, SppData(3, "\r\nOK\r\n")},
        SenderRow{"error", [](PanelApp& a) { SendError(a, 4); }, SppData(4, "\r\nERROR\r\n")},
        SenderRow{"ring", [](PanelApp& a) { SendRing(a, 3); }, SppData(3, "\r\nRING\r\n")},
        SenderRow{"keypad", [](PanelApp& a) { SendKeypad(a, 4, "200"); },
                  SppData(4, "AT+CKPD=200\r")},
        SenderRow{"microphone-gain", [](PanelApp& a) { SendMicGain(a, 4); },
                  SppData(4, "AT+VGM=07\r")},
        SenderRow{"speaker-gain", [](PanelApp& a) { SendSpeakerGain(a, 4); },
                  SppData(4, "AT+VGS=15\r")},
        SenderRow{"microphone-report",
                  [](PanelApp& a) {
                    SendMicIndication(a, 3, {'0', '9'});
                  },
                  SppData(3, "\r\n+VGM=09\r\n")},
        SenderRow{"speaker-report",
                  [](PanelApp& a) {
                    SendSpeakerIndication(a, 3, {'1', '2'});
                  },
                  SppData(3, "\r\n+VGS:12\r\n")}),
    [](const auto& row) { return Name(row.param.name); });

struct LevelRow {
  std::string name;
  bool headset_group;
  AudioLevel level;
  int step;
  uint8_t before;
  uint8_t after;
  std::string line;
  std::vector<Request> requests;
};

class LevelButtonTest : public AudioActionsTest, public ::testing::WithParamInterface<LevelRow> {};

TEST_P(LevelButtonTest, StepsWithinItsLimitsAndTellsTheOtherSide) {
  const LevelRow& row = GetParam();
  uint8_t& level = row.level == AudioLevel::kMicrophone ? app.mic_gain : app.speaker_volume;
  level = row.before;
  if (row.headset_group) {
    ChangeHeadsetLevel(app, row.level, row.step);
  } else {
    ChangeGatewayLevel(app, row.level, row.step);
  }
  EXPECT_EQ(level, row.after);
  const auto lines = Lines();
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.front(), row.line);
  EXPECT_EQ(Requests(), row.requests);
}

constexpr auto kMic = AudioLevel::kMicrophone;
constexpr auto kSpeaker = AudioLevel::kSpeaker;

INSTANTIATE_TEST_SUITE_P(
    Table, LevelButtonTest,
    ::testing::Values(LevelRow{"gateway-mic-up-at-15-sends-15",
                               false,
                               kMic,
                               +1,
                               15,
                               15,
                               "TX: Set Mute to 15",
                               {{+Opcode::SPP_SEND_DATA, SppData(3, "\r\n+VGM=15\r\n")}}},
                      LevelRow{"gateway-mic-down",
                               false,
                               kMic,
                               -1,
                               10,
                               9,
                               "TX: Set Mute to 09",
                               {{+Opcode::SPP_SEND_DATA, SppData(3, "\r\n+VGM=09\r\n")}}},
                      LevelRow{"gateway-speaker-up-shows-08",
                               false,
                               kSpeaker,
                               +1,
                               7,
                               8,
                               "TX: Set Volume to 08",
                               {{+Opcode::SPP_SEND_DATA, SppData(3, "\r\n+VGS:08\r\n")}}},
                      LevelRow{"gateway-speaker-down-at-0-sends-0",
                               false,
                               kSpeaker,
                               -1,
                               0,
                               0,
                               "TX: Set Volume to 00",
                               {{+Opcode::SPP_SEND_DATA, SppData(3, "\r\n+VGS:00\r\n")}}},
                      LevelRow{"headset-mic-up-at-15-sends-15",
                               true,
                               kMic,
                               +1,
                               15,
                               15,
                               "TX: Set Mute to 15",
                               {{+Opcode::SPP_SEND_DATA, SppData(4, "AT+VGM=15\r")},
                                {+Opcode::GAP_MUTE_MIC, {0x01}}}},
                      LevelRow{"headset-mic-down-to-0-mutes",
                               true,
                               kMic,
                               -1,
                               1,
                               0,
                               "TX: Set Mute to 00",
                               {{+Opcode::SPP_SEND_DATA, SppData(4, "AT+VGM=00\r")},
                                {+Opcode::GAP_MUTE_MIC, {0x00}}}},
                      LevelRow{"headset-speaker-down-at-0-sends-0",
                               true,
                               kSpeaker,
                               -1,
                               0,
                               0,
                               "TX: Set Volume to 00",
                               {{+Opcode::SPP_SEND_DATA, SppData(4, "AT+VGS=00\r")},
                                {+Opcode::GAP_SET_VOLUME, {0x00}}}},
                      LevelRow{"headset-speaker-up-to-15",
                               true,
                               kSpeaker,
                               +1,
                               14,
                               15,
                               "TX: Set Volume to 15",
                               {{+Opcode::SPP_SEND_DATA, SppData(4, "AT+VGS=15\r")},
                                {+Opcode::GAP_SET_VOLUME, {0xFF}}}}),
    [](const auto& row) { return Name(row.param.name); });

TEST_F(AudioActionsTest, StartPairingNeedsADeviceOfTheInquiryList) {
  app.inquiry.Add(kDevice, std::array<uint8_t, 3>{});
  for (const auto selected : {std::optional<std::size_t>{}, std::optional<std::size_t>{1}}) {
    StartPairing(app, selected);
    VoiceGatewayYes(app, selected);  // "YES" without "use stored device" is "Start Pairing"
  }
  EXPECT_EQ(Messages(), std::vector<std::string>(4, kNoDevice));
  EXPECT_TRUE(Requests().empty());
  EXPECT_EQ(app.ag_state, 0);

  app.use_stored_device = true;
  StartPairing(app, 0);
  EXPECT_FALSE(app.use_stored_device);
  EXPECT_EQ(app.ag_state, 1);
  EXPECT_EQ(app.links[2].address, kDevice);
  EXPECT_EQ(Requests(),
            (std::vector<Request>{{+Opcode::SDAP_CONNECT, {0x13, 0x71, 0xDA, 0x7D, 0x1A, 0x00}}}));
}

TEST_F(AudioActionsTest, YesCallsTheStoredHeadset) {
  app.links[2].address = kDevice;
  app.links[2].remote_port = 5;
  app.use_stored_device = true;
  VoiceGatewayYes(app, std::nullopt);
  EXPECT_EQ(app.ag_state, 10);
  EXPECT_EQ(Requests(), (std::vector<Request>{{+Opcode::SPP_ESTABLISH_LINK,
                                               {3, 0x13, 0x71, 0xDA, 0x7D, 0x1A, 0x00, 5}}}));
  EXPECT_TRUE(Messages().empty());
}

struct NoRow {
  std::string name;
  uint8_t state;
  bool sco;
  uint8_t after;
  Request request;
};

class NoButtonTest : public AudioActionsTest, public ::testing::WithParamInterface<NoRow> {};

TEST_P(NoButtonTest, ReleasesTheAudioLinkFirst) {
  app.ag_state = GetParam().state;
  app.sco_active = GetParam().sco;
  VoiceGatewayNo(app);
  EXPECT_EQ(app.ag_state, GetParam().after);
  EXPECT_EQ(Requests(), std::vector<Request>{GetParam().request});
}

INSTANTIATE_TEST_SUITE_P(
    Table, NoButtonTest,
    ::testing::Values(NoRow{"idle", 0, false, 0, {+Opcode::SPP_RELEASE_LINK, {3}}},
                      NoRow{"idle-with-audio", 0, true, 0, {+Opcode::SPP_RELEASE_LINK, {3}}},
                      NoRow{"ringing", 13, false, 33, {+Opcode::SPP_RELEASE_LINK, {3}}},
                      NoRow{"in-call", 30, true, 32, {+Opcode::GAP_RELEASE_SCO_LINK, {}}}),
    [](const auto& row) { return Name(row.param.name); });

TEST_F(AudioActionsTest, AudioTransferOpensOrClosesTheAudioLink) {
  app.links[2].address = kDevice;
  app.links[2].sco_parameter = 0x80;
  AudioTransfer(app);
  app.sco_active = true;
  AudioTransfer(app);
  EXPECT_EQ(Requests(), (std::vector<Request>{{+Opcode::GAP_ESTABLISH_SCO_LINK,
                                               {0x13, 0x71, 0xDA, 0x7D, 0x1A, 0x00, 0x80, 0x00}},
                                              {+Opcode::GAP_RELEASE_SCO_LINK, {}}}));
}

struct HookRow {
  std::string name;
  uint8_t state;
  uint8_t stored_port;  // link record 3's remote port: 0 = no gateway stored
  uint8_t after;
  std::vector<Request> requests;
  std::vector<std::string> messages;
};

class HookTest : public AudioActionsTest, public ::testing::WithParamInterface<HookRow> {};

TEST_P(HookTest, PressesTheButtonOrConnects) {
  app.hs_state = GetParam().state;
  app.links[3].address = kDevice;
  app.links[3].remote_port = GetParam().stored_port;
  HookOnOff(app);
  EXPECT_EQ(app.hs_state, GetParam().after);
  EXPECT_EQ(Requests(), GetParam().requests);
  EXPECT_EQ(Messages(), GetParam().messages);
}

const Request kPress{+Opcode::SPP_SEND_DATA, SppData(4, "AT+CKPD=200\r")};

INSTANTIATE_TEST_SUITE_P(Table, HookTest,
                         ::testing::Values(HookRow{"nothing-stored", 0, 0, 0, {}, {kNoGateway}},
                                           HookRow{"stored-gateway",
                                                   0,
                                                   0xFF,
                                                   1,
                                                   {{+Opcode::SDAP_CONNECT,
                                                     {0x13, 0x71, 0xDA, 0x7D, 0x1A, 0x00}}},
                                                   {}},
                                           HookRow{"connected", 20, 0, 20, {kPress}, {}},
                                           HookRow{"ringing-answers", 21, 7, 22, {kPress}, {}}),
                         [](const auto& row) { return Name(row.param.name); });

struct PairingModeRow {
  std::string name;
  uint16_t firmware;
  bool on;
  uint8_t both;  // the scan mode sent: connectable = discoverable
  uint8_t after_pairing;
};

class PairingModeTest : public AudioActionsTest,
                        public ::testing::WithParamInterface<PairingModeRow> {};

TEST_P(PairingModeTest, ScanModeByFirmwareAndTheNextAclStoresTheGateway) {
  const PairingModeRow& row = GetParam();
  app.firmware_version = row.firmware;
  SetPairingMode(app, row.on);
  EXPECT_EQ(app.awaiting_gateway, row.on);
  EXPECT_EQ(Requests(), (std::vector<Request>{{+Opcode::GAP_SET_SCANMODE, {row.both, row.both}}}));
  Lines();

  Module(proto::PacketType::kIndication, Opcode::GAP_ACL_ESTABLISHED, Hex("13 71 DA 7D 1A 00 00"));
  app.PollCycle(PanelApp::kPollTimer);
  if (!row.on) {
    EXPECT_TRUE(Requests().empty());
    EXPECT_EQ(app.links[3].remote_port, 0);
    return;
  }
  EXPECT_EQ(app.hs_state, 0);
  EXPECT_FALSE(app.awaiting_gateway);
  EXPECT_EQ(app.links[3].address, kDevice);
  EXPECT_EQ(app.links[3].remote_port, 0xFF);
  EXPECT_EQ(Requests(),
            (std::vector<Request>{{+Opcode::GAP_SET_SCANMODE, {row.after_pairing, 0x00}}}));
}

INSTANTIATE_TEST_SUITE_P(Table, PairingModeTest,
                         ::testing::Values(PairingModeRow{"old-firmware", 212, true, 0x81, 0x81},
                                           PairingModeRow{"new-firmware", 501, true, 0x01, 0x01},
                                           PairingModeRow{"at-500", 500, true, 0x01, 0x01},
                                           PairingModeRow{"unticked", 212, false, 0x81, 0x81}),
                         [](const auto& row) { return Name(row.param.name); });

TEST(AudioActionsClosedPort, APortErrorBecomesAStatusLineAndStartsNothing) {
  platform::FakeClock clock;
  platform::FakeUserDialogs dialogs;
  PanelApp app{clock, clock, dialogs};
  app.inquiry.Add(kDevice, std::array<uint8_t, 3>{});
  app.links[3].remote_port = 0xFF;
  StartPairing(app, 0);
  HookOnOff(app);
  ChangeGatewayLevel(app, AudioLevel::kSpeaker, +1);
  EXPECT_EQ(app.ag_state, 0);
  EXPECT_EQ(app.hs_state, 0);
  EXPECT_EQ(app.speaker_volume, 9);
  const auto lines = app.status.Take();
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[2], "TX: Set Volume to 09");
  EXPECT_NE(lines[0].find("closed port"), std::string::npos) << lines[0];
  EXPECT_EQ(lines[1], lines[0]);
  EXPECT_EQ(lines[3], lines[0]);
  EXPECT_TRUE(dialogs.records().empty());
}

}  // namespace
}  // namespace tarvo::smart::testing
