// The panel as headset against the simulator's model with a scripted remote gateway: connecting
// to the stored gateway, a link the gateway opens, ringing and answering, gains both ways, the
// three resends after status 0x1E, the error rows, and pairing mode storing the gateway.
#include <gtest/gtest.h>

#include "proto/opcodes.h"
#include "sim/model/link_ops.h"
#include "smart/module/audio_actions.h"
#include "smart/module/spp_link.h"
#include "tests/smart/audio_fixture.h"

namespace tarvo::smart::testing {
namespace {

using proto::Opcode;

const std::string kButton = "AT+CKPD=200\r";
const std::string kMicOne = "AT+VGM=01\r";
const std::string kVolumeEight = "AT+VGS=08\r";
const std::string kError = "\r\nERROR\r\n";

std::string Name(const std::string& name) {
  std::string out = name;
  for (char& c : out) c = (c == '-') ? '_' : c;
  return out;
}

class HeadsetTest : public AudioFixture {
 protected:
  /// "Hook on/off" with the gateway stored, until the headset rests connected.
  void ConnectToGateway() {
    StoreGateway(kGateway);
    HookOnOff(app);
    ASSERT_TRUE(RunUntil([&] { return app.hs_state == 20; }));
  }
  /// All status lines since the last call that start with `prefix`.
  std::vector<std::string> LinesStartingWith(const std::string& prefix) {
    std::vector<std::string> out;
    for (auto& l : Lines()) {
      if (l.rfind(prefix, 0) == 0) out.push_back(std::move(l));
    }
    return out;
  }
};

TEST_F(HeadsetTest, HookConnectsToTheStoredGatewayPressesTheButtonAndReportsItsGains) {
  Start();
  app.mic_gain = 9;  // reset to 1 when the button press has gone through
  ConnectToGateway();
  EXPECT_EQ(Requests(),
            (std::vector<uint8_t>{+Opcode::SDAP_CONNECT, +Opcode::SDAP_SERVICE_REQUEST,
                                  +Opcode::SDAP_ATTRIBUTE_REQUEST, +Opcode::SPP_ESTABLISH_LINK,
                                  +Opcode::SDAP_DISCONNECT, +Opcode::SPP_SEND_DATA,
                                  +Opcode::SPP_SEND_DATA, +Opcode::SPP_SEND_DATA}));
  EXPECT_EQ(remote.received, (std::vector<std::string>{kButton, kMicOne, kVolumeEight}));
  EXPECT_EQ(app.links[3].remote_port, kGatewayChannel);
  EXPECT_EQ(app.mic_gain, 1);
  EXPECT_TRUE(app.port_open[4]);
}

TEST_F(HeadsetTest, ALinkTheGatewayOpensStartsWithTheGainReports) {
  Start();
  app.mic_gain = 12;
  app.speaker_volume = 3;
  ASSERT_EQ(sim::StartIncomingLink(sim->module().context(), kGateway, 4, kGatewayChannel), "");
  ASSERT_TRUE(RunUntil([&] { return app.hs_state == 20; }));
  EXPECT_EQ(remote.received, (std::vector<std::string>{"AT+VGM=12\r", "AT+VGS=03\r"}));
  EXPECT_EQ(LinesStartingWith("TX: Set"),
            (std::vector<std::string>{"TX: Set Mic to 12", "TX: Set Volume to 03"}));
  EXPECT_EQ(app.links[3].address, kGateway);
}

TEST_F(HeadsetTest, RingBlinksTheLedUntilHookAnswersAndTheGatewayHangsUp) {
  Start();
  ConnectToGateway();
  EXPECT_TRUE(app.headset_led_lit);
  remote.received.clear();
  RemoteSays("\r\nRING\r\n");
  ASSERT_TRUE(RunUntil([&] { return app.hs_state == 21; }));
  // The LED changes every time more than 500 ms have passed, on the panel's clock.
  const bool lit = app.headset_led_lit;
  const auto rang = app.ring_time;
  RunUntil([&] { return app.Now() - rang == platform::Millis{500}; });
  EXPECT_EQ(app.headset_led_lit, lit);
  Run(1);
  EXPECT_NE(app.headset_led_lit, lit);
  Run(502);
  EXPECT_EQ(app.headset_led_lit, lit);

  app.ports_changed = false;
  HookOnOff(app);
  EXPECT_EQ(app.hs_state, 22);
  EXPECT_TRUE(app.ports_changed);
  Run(50);
  EXPECT_EQ(remote.received, std::vector<std::string>{kButton});
  EXPECT_TRUE(app.headset_led_lit) << "steady again while the link is up";

  // The next call rings again; then the gateway ends the link.
  RemoteSays("\r\nRING\r\n");
  ASSERT_TRUE(RunUntil([&] { return app.hs_state == 21; }));
  remote.link->Release();
  ASSERT_TRUE(RunUntil([&] { return app.hs_state == 0; }));
  Run(10);
  EXPECT_FALSE(app.headset_led_lit);
}

struct ReportRow {
  std::string name;
  std::string text;  // what the gateway sends
  uint8_t speaker;
  uint8_t mic;
  std::vector<std::string> lines;  // "TX: Setting ..." lines
  std::vector<std::string> answers;
  std::vector<std::vector<uint8_t>> module_requests;  // opcode, then payload
};

class HeadsetReportTest : public HeadsetTest, public ::testing::WithParamInterface<ReportRow> {};

TEST_P(HeadsetReportTest, GatewayReportsSetTheLocalLevels) {
  const ReportRow& row = GetParam();
  Start();
  ConnectToGateway();
  remote.received.clear();
  Lines();
  line.host().ClearWrites();
  RemoteSays(row.text);
  Run(50);
  EXPECT_EQ(app.speaker_volume, row.speaker);
  EXPECT_EQ(app.mic_gain, row.mic);
  EXPECT_EQ(LinesStartingWith("TX: Setting"), row.lines);
  EXPECT_EQ(remote.received, row.answers);
  std::vector<std::vector<uint8_t>> requests;
  for (const auto& frame : SplitFrames([&] {
         std::vector<uint8_t> all;
         for (const auto& w : line.host().writes()) all.insert(all.end(), w.begin(), w.end());
         return all;
       }())) {
    if (frame.opcode == +Opcode::SPP_SEND_DATA) continue;
    std::vector<uint8_t> request{frame.opcode};
    request.insert(request.end(), frame.payload.begin(), frame.payload.end());
    requests.push_back(request);
  }
  EXPECT_EQ(requests, row.module_requests);
  EXPECT_EQ(app.hs_state, 20);
}

INSTANTIATE_TEST_SUITE_P(
    Table, HeadsetReportTest,
    ::testing::Values(
        ReportRow{"volume-with-colon",
                  "\r\n+VGS:12\r\n",
                  12,
                  1,
                  {"TX: Setting local Volume to 0C"},
                  {},
                  {{+Opcode::GAP_SET_VOLUME, 0xCC}}},
        ReportRow{"volume-with-equals-one-digit",
                  "\r\n+VGS=7\r\n",
                  7,
                  1,
                  {"TX: Setting local Volume to 07"},
                  {},
                  {{+Opcode::GAP_SET_VOLUME, 0x77}}},
        ReportRow{"volume-above-15-kept-at-15",
                  "\r\n+VGS:40\r\n",
                  15,
                  1,
                  {"TX: Setting local Volume to 0F"},
                  {},
                  {{+Opcode::GAP_SET_VOLUME, 0xFF}}},
        ReportRow{"microphone-off",
                  "\r\n+VGM=0\r\n",
                  8,
                  0,
                  {"TX: Setting Mute to 00"},
                  {},
                  {{+Opcode::GAP_MUTE_MIC, 0x00}}},
        ReportRow{"microphone-lower-case",
                  "\r\n+vgm:06\r\n",
                  8,
                  6,
                  {"TX: Setting Mute to 06"},
                  {},
                  {{+Opcode::GAP_MUTE_MIC, 0x01}}},
        ReportRow{"ok-needs-no-answer", "\r\nOK\r\n", 8, 1, {}, {}, {}},
        ReportRow{"unknown-result-answered-with-error", "\r\n+XYZ: 1\r\n", 8, 1, {}, {kError}, {}},
        ReportRow{
            "three-digit-gain-answered-with-error", "\r\n+VGS:100\r\n", 8, 1, {}, {kError}, {}}),
    [](const auto& row) { return Name(row.param.name); });

struct RetryRow {
  std::string name;
  bool incoming;  // the gateway opens the link (first send: microphone), else "Hook on/off"
  std::deque<uint8_t> refusals;
  std::vector<std::string> sends;
  uint8_t end_state;
  std::vector<std::string> lines;  // "***" lines
};

class HeadsetRetryTest : public HeadsetTest, public ::testing::WithParamInterface<RetryRow> {};

TEST_P(HeadsetRetryTest, ResendsThreeTimesThenGivesUp) {
  const RetryRow& row = GetParam();
  Start();
  remote.refusals = row.refusals;
  if (row.incoming) {
    ASSERT_EQ(sim::StartIncomingLink(sim->module().context(), kGateway, 4, kGatewayChannel), "");
  } else {
    StoreGateway(kGateway);
    HookOnOff(app);
  }
  Run(500);
  EXPECT_EQ(remote.received, row.sends);
  EXPECT_EQ(app.hs_state, row.end_state);
  EXPECT_EQ(MachineLines(), row.lines);
}

INSTANTIATE_TEST_SUITE_P(
    Table, HeadsetRetryTest,
    ::testing::Values(RetryRow{"button-taken-on-the-third-resend",
                               false,
                               {0x1E, 0x1E, 0x1E},
                               {kButton, kButton, kButton, kButton, kMicOne, kVolumeEight},
                               20,
                               {"*** SPP Link established ***"}},
                      RetryRow{
                          "button-refused-four-times",
                          false,
                          {0x1E, 0x1E, 0x1E, 0x1E},
                          {kButton, kButton, kButton, kButton},
                          0,
                          {"*** SPP Link established ***", "*** ERROR: Data couldn't be sent ***"}},
                      RetryRow{"microphone-refused-four-times",
                               true,
                               {0x1E, 0x1E, 0x1E, 0x1E},
                               {kMicOne, kMicOne, kMicOne, kMicOne},
                               0,
                               {"*** ERROR: Data couldn't be sent ***"}},
                      RetryRow{"each-success-starts-the-count-again",
                               true,
                               {0x1E, 0x1E, 0x1E, 0, 0x1E, 0x1E, 0x1E},
                               {kMicOne, kMicOne, kMicOne, kMicOne, kVolumeEight, kVolumeEight,
                                kVolumeEight, kVolumeEight},
                               20,
                               {}},
                      RetryRow{"volume-refused-four-times",
                               true,
                               {0, 0x1E, 0x1E, 0x1E, 0x1E},
                               {kMicOne, kVolumeEight, kVolumeEight, kVolumeEight, kVolumeEight},
                               0,
                               {"*** ERROR: Data couldn't be sent ***"}}),
    [](const auto& row) { return Name(row.param.name); });

TEST_F(HeadsetTest, AnEarlierGiveUpDoesNotShortenTheNextConnection) {
  Start();
  remote.refusals = {0x1E, 0x1E, 0x1E, 0x1E};
  StoreGateway(kGateway);
  HookOnOff(app);
  ASSERT_TRUE(RunUntil([&] { return app.port_open[4]; }));
  ASSERT_TRUE(RunUntil([&] { return app.hs_state == 0 && !app.port_open[4]; }));
  remote.received.clear();
  remote.refusals = {0x1E};
  HookOnOff(app);
  ASSERT_TRUE(RunUntil([&] { return app.hs_state == 20; }));
  EXPECT_EQ(remote.received, (std::vector<std::string>{kButton, kButton, kMicOne, kVolumeEight}));
}

TEST_F(HeadsetTest, LinkLossReleasesThePort) {
  Start();
  Fault("status SPP_SEND_DATA 0x1F 1");
  StoreGateway(kGateway);
  HookOnOff(app);
  ASSERT_TRUE(RunUntil([&] { return app.port_open[4]; }));
  ASSERT_TRUE(RunUntil([&] { return app.hs_state == 0 && !app.port_open[4]; }));
  EXPECT_EQ(MachineLines(), (std::vector<std::string>{"*** SPP Link established ***",
                                                      "*** ERROR: Link not available ***"}));
}

struct HeadsetErrorRow {
  std::string name;
  proto::BdAddress gateway;
  int ports_to_open;
  std::vector<std::string> faults;
  std::vector<std::string> lines;
  bool link_stays = false;  // the machine ends while the module keeps the link and SDAP
};

class HeadsetErrorTest : public HeadsetTest,
                         public ::testing::WithParamInterface<HeadsetErrorRow> {};

TEST_P(HeadsetErrorTest, EndsIdleWithItsMessage) {
  const HeadsetErrorRow& row = GetParam();
  Start(row.ports_to_open);
  for (const auto& rule : row.faults) Fault(rule);
  StoreGateway(row.gateway);
  HookOnOff(app);
  ASSERT_EQ(app.hs_state, 1);
  ASSERT_TRUE(RunUntil([&] { return app.hs_state == 0; }));
  Run(100);
  EXPECT_EQ(app.hs_state, 0);
  EXPECT_EQ(MachineLines(), row.lines);
  EXPECT_EQ(app.port_open[4], row.link_stays);
  EXPECT_EQ(app.sdap_connected, row.link_stays);
  EXPECT_TRUE(remote.received.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Table, HeadsetErrorTest,
    ::testing::Values(
        HeadsetErrorRow{"gateway-out-of-range",
                        kAbsent,
                        15,
                        {},
                        {"*** Link Establishment Timed Out, Try again !! ***",
                         "*** SDAP Link Establishment Failed ***"}},
        HeadsetErrorRow{
            "no-gateway-service", kPrinter, 15, {}, {"*** SDAP Service Request Failed ***"}},
        HeadsetErrorRow{"attribute-request-fails",
                        kGateway,
                        15,
                        {"status SDAP_ATTRIBUTE_REQUEST 0x25 1"},
                        {"*** SDAP Service Request Failed ***"}},
        HeadsetErrorRow{"local-port-not-open",
                        kGateway,
                        1,
                        {},
                        {"*** Local Port not open, pls check Local SDB settings!***"}},
        HeadsetErrorRow{
            "authentication-fails", kLockedHeadset, 15, {}, {"*** Link Establishment Failed ***"}},
        HeadsetErrorRow{"sdap-disconnect-fails",
                        kGateway,
                        15,
                        {"status SDAP_DISCONNECT 0x02 1"},
                        {"*** SPP Link established ***", "*** SDAP Link Disconnect Failed ***"},
                        true}),
    [](const auto& row) { return Name(row.param.name); });

TEST_F(HeadsetTest, PairingModeStoresTheGatewayThatConnectsAndLeavesPairingMode) {
  Start();
  SetPairingMode(app, true);
  EXPECT_EQ(LinesStartingWith("Scan Mode Set, C"),
            std::vector<std::string>{"Scan Mode Set, Connectable:81, Discoverable:81"});
  ASSERT_EQ(sim::StartIncomingLink(sim->module().context(), kGateway, 4, kGatewayChannel), "");
  ASSERT_TRUE(RunUntil([&] { return app.hs_state == 20; }));
  EXPECT_FALSE(app.awaiting_gateway);
  EXPECT_EQ(app.links[3].address, kGateway);
  EXPECT_EQ(app.links[3].remote_port, 0xFF);
  EXPECT_EQ(app.scan_connectable, 0x81);
  EXPECT_EQ(app.scan_discoverable, 0x00);
  EXPECT_EQ(LinesStartingWith("Scan Mode Set, C"),
            std::vector<std::string>{"Scan Mode Set, Connectable:81, Discoverable:00"});
}

TEST_F(HeadsetTest, AnSdapSessionOfTheSppLinkDoesNotDropAConnectedHeadset) {
  Start();
  ConnectToGateway();
  app.links[0].address = kPrinter;
  StartSppLink(app, false);
  ASSERT_TRUE(RunUntil([&] { return app.spp_state == 5; }));
  EXPECT_EQ(app.hs_state, 20);
  RemoteSays("\r\nRING\r\n");
  ASSERT_TRUE(RunUntil([&] { return app.hs_state == 21; }));
}

}  // namespace
}  // namespace tarvo::smart::testing
