// The panel as audio gateway against the simulator's model with a scripted remote headset: pairing,
// a call from "YES", a call the headset opens, hanging up, gains from the headset, the error rows.
#include <gtest/gtest.h>

#include "proto/opcodes.h"
#include "sim/model/link_ops.h"
#include "smart/module/at_line_parser.h"
#include "smart/module/audio_actions.h"
#include "tests/smart/audio_fixture.h"

namespace tarvo::smart::testing {
namespace {

using proto::Opcode;

const std::string kRing = "\r\nRING\r\n";
const std::string kOk = "\r\nOK\r\n";
const std::string kError = "\r\nERROR\r\n";
const std::string kButton = "AT+CKPD=200\r";

class AudioGatewayTest : public AudioFixture {
 protected:
  /// "YES" with the stored headset, until it rings.
  void CallUntilRinging() {
    StoreHeadset(kHeadset);
    VoiceGatewayYes(app, std::nullopt);
    ASSERT_TRUE(RunUntil([&] { return app.ag_state == 13; }));
  }
  /// The headset presses its button while ringing: the audio link comes up.
  void AnswerCall() {
    RemoteSays(kButton);
    ASSERT_TRUE(RunUntil([&] { return app.ag_state == 30; }));
  }
};

TEST_F(AudioGatewayTest, PairingFindsTheHeadsetsChannelAndReleasesTheLinkAgain) {
  Start();
  app.use_stored_device = true;  // "Start Pairing" unticks it until the pairing succeeds
  StartPairing(app, Entry(kHeadset));
  EXPECT_FALSE(app.use_stored_device);
  ASSERT_TRUE(RunUntil([&] { return app.ag_state == 0; }));
  EXPECT_EQ(Requests(),
            (std::vector<uint8_t>{+Opcode::SDAP_CONNECT, +Opcode::SDAP_SERVICE_REQUEST,
                                  +Opcode::SDAP_ATTRIBUTE_REQUEST, +Opcode::SPP_ESTABLISH_LINK,
                                  +Opcode::SPP_RELEASE_LINK, +Opcode::SDAP_DISCONNECT}));
  EXPECT_EQ(MachineLines(), std::vector<std::string>{"*** Device successfully paired ***"});
  EXPECT_EQ(app.links[2].address, kHeadset);
  EXPECT_EQ(app.links[2].remote_port, kHeadsetChannel);
  EXPECT_TRUE(app.use_stored_device);
  Run(100);
  EXPECT_FALSE(app.port_open[3]);
  EXPECT_TRUE(remote.received.empty());
}

TEST_F(AudioGatewayTest, OutgoingCallRingsEverySecondUntilAnsweredAndHangsUpOnTheNextPress) {
  Start();
  CallUntilRinging();
  EXPECT_EQ(MachineLines(), std::vector<std::string>{"*** SPP Link established ***"});
  EXPECT_EQ(remote.received, std::vector<std::string>{kRing});
  EXPECT_EQ(app.links[2].sco_parameter, 0x80);

  // RING again once more than a second has passed since the last, on the panel's clock.
  const auto rang = app.ring_time;
  RunUntil([&] { return app.Now() - rang == platform::Millis{1000}; });
  EXPECT_EQ(remote.received.size(), 1u);
  Run(1);
  EXPECT_EQ(remote.received, (std::vector<std::string>{kRing, kRing}));
  Run(2500);
  EXPECT_EQ(remote.received.size(), 4u);

  AnswerCall();
  EXPECT_EQ(remote.received.back(), kOk);
  EXPECT_TRUE(app.sco_active);
  Run(3000);
  EXPECT_EQ(remote.received.back(), kOk) << "no RING once the call is up";

  RemoteSays(kButton);
  ASSERT_TRUE(RunUntil([&] { return app.ag_state == 0; }));
  EXPECT_FALSE(app.sco_active);
  EXPECT_FALSE(app.port_open[3]);
  const auto requests = Requests();
  const std::vector<uint8_t> tail(requests.end() - 3, requests.end());
  EXPECT_EQ(tail, (std::vector<uint8_t>{+Opcode::SPP_SEND_DATA, +Opcode::GAP_RELEASE_SCO_LINK,
                                        +Opcode::SPP_RELEASE_LINK}));
}

TEST_F(AudioGatewayTest, IncomingLinkFromTheHeadsetOpensTheAudioLinkOnItsButton) {
  Start();
  ASSERT_EQ(sim::StartIncomingLink(sim->module().context(), kHeadset, 3, kHeadsetChannel), "");
  ASSERT_TRUE(RunUntil([&] { return app.ag_state == 21; }));
  EXPECT_EQ(app.links[2].address, kHeadset);
  RemoteSays(kButton);
  ASSERT_TRUE(RunUntil([&] { return app.ag_state == 30; }));
  EXPECT_EQ(remote.received, std::vector<std::string>{kOk});
  EXPECT_TRUE(app.sco_active);

  // The headset hangs up by closing its link.
  remote.link->Release();
  ASSERT_TRUE(RunUntil([&] { return app.ag_state == 0; }));
}

struct HangUpRow {
  std::string name;
  bool answered;  // the call's audio link is up
  std::vector<uint8_t> requests;
};

class GatewayHangUpTest : public AudioGatewayTest,
                          public ::testing::WithParamInterface<HangUpRow> {};

TEST_P(GatewayHangUpTest, NoEndsTheCall) {
  Start();
  CallUntilRinging();
  if (GetParam().answered) AnswerCall();
  Requests();
  VoiceGatewayNo(app);
  ASSERT_TRUE(RunUntil([&] { return app.ag_state == 0; }));
  EXPECT_EQ(Requests(), GetParam().requests);
  EXPECT_FALSE(app.sco_active);
  EXPECT_FALSE(app.port_open[3]);
}

INSTANTIATE_TEST_SUITE_P(
    Table, GatewayHangUpTest,
    ::testing::Values(
        HangUpRow{"while-ringing", false, {+Opcode::SPP_RELEASE_LINK}},
        HangUpRow{"in-call", true, {+Opcode::GAP_RELEASE_SCO_LINK, +Opcode::SPP_RELEASE_LINK}}),
    [](const auto& row) {
      std::string name = row.param.name;
      for (char& c : name) c = (c == '-') ? '_' : c;
      return name;
    });

struct GainRow {
  std::string name;
  std::string line;
  uint8_t speaker;
  uint8_t mic;
  std::string answer;
};

class GatewayGainTest : public AudioGatewayTest, public ::testing::WithParamInterface<GainRow> {};

TEST_P(GatewayGainTest, HeadsetGainCommandsSetTheLevels) {
  Start();
  CallUntilRinging();
  AnswerCall();
  remote.received.clear();
  RemoteSays(GetParam().line);
  Run(50);
  EXPECT_EQ(app.speaker_volume, GetParam().speaker);
  EXPECT_EQ(app.mic_gain, GetParam().mic);
  const auto answers = GetParam().answer.empty() ? std::vector<std::string>{}
                                                 : std::vector<std::string>{GetParam().answer};
  EXPECT_EQ(remote.received, answers);
  EXPECT_EQ(app.ag_state, 30);
}

INSTANTIATE_TEST_SUITE_P(
    Table, GatewayGainTest,
    ::testing::Values(GainRow{"speaker-one-digit", "AT+VGS=7\r", 7, 1, kOk},
                      GainRow{"speaker-two-digits", "AT+VGS=12\r", 12, 1, kOk},
                      GainRow{"microphone-lower-case", "at+vgm=03\r", 8, 3, kOk},
                      GainRow{"speaker-three-digits-refused", "AT+VGS=123\r", 8, 1, kError},
                      GainRow{"speaker-above-15-kept-at-15", "AT+VGS=99\r", 15, 1, kOk},
                      GainRow{"line-feed-left-before-the-command", "\nAT+VGM=5\r", 8, 5, kOk},
                      GainRow{"unknown-command", "AT+XYZ\r", 8, 1, kError},
                      GainRow{"known-command-not-answered", "AT+CIND?\r", 8, 1, ""}),
    [](const auto& row) {
      std::string name = row.param.name;
      for (char& c : name) c = (c == '-') ? '_' : c;
      return name;
    });

TEST_F(AudioGatewayTest, ALineInPiecesIsHandledWhenItsCarriageReturnArrives) {
  Start();
  CallUntilRinging();
  RemoteSays("AT+CK");
  Run(1500);
  EXPECT_EQ(app.ag_state, 13) << "the half line waits; RING goes on meanwhile";
  EXPECT_EQ(remote.received.back(), kRing);
  RemoteSays("PD=200\r");
  ASSERT_TRUE(RunUntil([&] { return app.ag_state == 30; }));
}

TEST_F(AudioGatewayTest, ALineThatNeverEndsNeverFillsTheBufferPastItsEnd) {
  Start();
  CallUntilRinging();
  // 1200 bytes without a carriage return, in the model's packets of at most 330.
  RemoteSays(std::string(1200, 'x'));
  Run(50);
  EXPECT_EQ(app.links[2].at.count, kAtReceiveBufferSize);
  EXPECT_EQ(app.ag_state, 13);
  // The oldest bytes make room, and the button still gets through.
  RemoteSays(kButton);
  ASSERT_TRUE(RunUntil([&] { return app.ag_state == 30; }));
  EXPECT_EQ(app.links[2].at.count, 0);
}

TEST_F(AudioGatewayTest, OneLinePerPacketTheSecondWaitsForTheNextPacket) {
  Start();
  CallUntilRinging();
  AnswerCall();
  RemoteSays("AT+VGS=05\rAT+VGM=04\r");
  Run(50);
  EXPECT_EQ(app.speaker_volume, 5);
  EXPECT_EQ(app.mic_gain, 1);
  RemoteSays("AT+CIND?\r");
  Run(50);
  EXPECT_EQ(app.mic_gain, 4);
}

TEST_F(AudioGatewayTest, ARefusedRingOrOkIsSentAgainWithoutLimit) {
  Start();
  remote.refusals = {0x1E, 0x1E, 0x1E, 0x1E, 0x1E, 0, 0x1E, 0x1E};
  CallUntilRinging();
  EXPECT_EQ(remote.received, std::vector<std::string>(6, kRing));
  AnswerCall();
  EXPECT_EQ(std::vector<std::string>(remote.received.end() - 3, remote.received.end()),
            std::vector<std::string>(3, kOk));
}

TEST_F(AudioGatewayTest, LinkLossWhileRingingReleasesThePort) {
  Start();
  StoreHeadset(kHeadset);
  Fault("status SPP_SEND_DATA 0x1F 1");
  VoiceGatewayYes(app, std::nullopt);
  ASSERT_TRUE(RunUntil([&] { return app.ag_state == 33; }));
  EXPECT_EQ(MachineLines(), (std::vector<std::string>{"*** SPP Link established ***",
                                                      "*** ERROR: Link not available ***"}));
  ASSERT_TRUE(RunUntil([&] { return app.ag_state == 0; }));
  EXPECT_FALSE(app.port_open[3]);
}

TEST_F(AudioGatewayTest, AFailedAudioLinkIsReportedAndTheStateKept) {
  Start();
  CallUntilRinging();
  Fault("status GAP_ESTABLISH_SCO_LINK 0x02 1");
  MachineLines();
  RemoteSays(kButton);
  ASSERT_TRUE(RunUntil([&] { return app.ag_state == 15; }));
  Run(200);
  EXPECT_EQ(app.ag_state, 15);
  EXPECT_FALSE(app.sco_active);
  EXPECT_EQ(MachineLines(), std::vector<std::string>{"*** ERROR: SCO Establishment failed !***"});
}

TEST_F(AudioGatewayTest, ASendDataConfirmOfAnotherPortDoesNotMoveTheGateway) {
  Start();
  StoreHeadset(kHeadset);
  Fault("delay SPP_SEND_DATA 50 1");  // RING's confirm comes late
  VoiceGatewayYes(app, std::nullopt);
  ASSERT_TRUE(RunUntil([&] { return app.ag_state == 12; }));
  // The module's answer to data on port 1 (no link there) arrives before RING's own confirm.
  Module(proto::PacketType::kConfirm, Opcode::SPP_SEND_DATA, Hex("1F 01"));
  Run(1);
  EXPECT_NE(app.ag_state, 0);
  EXPECT_NE(app.ag_state, 33);
  ASSERT_TRUE(RunUntil([&] { return app.ag_state == 13; }));
}

struct ErrorRow {
  std::string name;
  proto::BdAddress device;
  bool call;  // "YES" with the device stored, else "Start Pairing"
  int ports_to_open;
  std::vector<std::string> faults;
  std::vector<std::string> lines;  // "***" lines, in order
};

class GatewayErrorTest : public AudioGatewayTest, public ::testing::WithParamInterface<ErrorRow> {};

TEST_P(GatewayErrorTest, EndsIdleWithItsMessage) {
  const ErrorRow& row = GetParam();
  Start(row.ports_to_open);
  for (const auto& rule : row.faults) Fault(rule);
  if (row.call) {
    StoreHeadset(row.device);
    VoiceGatewayYes(app, std::nullopt);
  } else {
    StartPairing(app, Entry(row.device));
  }
  ASSERT_NE(app.ag_state, 0);
  ASSERT_TRUE(RunUntil([&] { return app.ag_state == 0; }));
  Run(100);
  EXPECT_EQ(app.ag_state, 0);
  EXPECT_EQ(MachineLines(), row.lines);
  EXPECT_FALSE(app.port_open[3]);
  EXPECT_TRUE(remote.received.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Table, GatewayErrorTest,
    ::testing::Values(ErrorRow{"pairing-device-out-of-range",
                               kAbsent,
                               false,
                               15,
                               {},
                               {"*** Link Establishment Timed Out, Try again !! ***",
                                "*** SDAP Link Establishment Failed ***"}},
                      ErrorRow{"pairing-no-headset-service",
                               kPrinter,
                               false,
                               15,
                               {},
                               {"*** SDAP Service Request Failed ***"}},
                      ErrorRow{"pairing-attribute-request-fails",
                               kHeadset,
                               false,
                               15,
                               {"status SDAP_ATTRIBUTE_REQUEST 0x25 1"},
                               {"*** SDAP Service Request Failed ***"}},
                      ErrorRow{"pairing-local-port-not-open",
                               kHeadset,
                               false,
                               1,
                               {},
                               {"*** Local Port not open, pls check Local SDB settings!***"}},
                      ErrorRow{"pairing-wrong-pin",
                               kLockedHeadset,
                               false,
                               15,
                               {},
                               {"*** Pairing Failed, check Pin ***"}},
                      ErrorRow{"pairing-disconnect-fails",
                               kHeadset,
                               false,
                               15,
                               {"status SDAP_DISCONNECT 0x02 1"},
                               {"*** Device successfully paired ***",
                                "*** SDAP Link Disconnect Failed ***"}},
                      ErrorRow{"call-local-port-not-open",
                               kHeadset,
                               true,
                               1,
                               {},
                               {"*** Local Port not open, pls check Local SDB settings!***"}},
                      ErrorRow{"call-authentication-fails",
                               kLockedHeadset,
                               true,
                               15,
                               {},
                               {"*** Authentication failed, pls check Pin !! ***",
                                "*** Link Establishment Failed ***"}}),
    [](const auto& row) {
      std::string name = row.param.name;
      for (char& c : name) c = (c == '-') ? '_' : c;
      return name;
    });

}  // namespace
}  // namespace tarvo::smart::testing
