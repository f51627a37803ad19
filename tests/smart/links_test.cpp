// The SPP link machine with every failure row, and the dial-up bridge with a modem on a second
// in-memory line.
#include <gtest/gtest.h>

#include "proto/opcodes.h"
#include "smart/module/dial_up_bridge.h"
#include "smart/module/spp_link.h"
#include "tests/smart/panel_fixture.h"

namespace tarvo::smart::testing {
namespace {

using proto::Opcode;
using proto::PacketType;
constexpr auto C = PacketType::kConfirm;
constexpr auto I = PacketType::kIndication;

struct Reply {
  PacketType type;
  Opcode opcode;
  const char* payload;
};

struct SppRow {
  std::string name;
  bool dial_up;
  std::vector<Reply> replies;
  std::vector<uint8_t> requests;  // opcodes the panel sent after SDAP_CONNECT
  uint8_t end_state;
  std::vector<std::string> machine_lines;  // lines starting with "***"
};

class SppLinkTest : public PanelFixture, public ::testing::WithParamInterface<SppRow> {};

TEST_P(SppLinkTest, RunsToItsEndState) {
  ConnectQuiet();
  app.CurrentOperation = 0;
  app.links[0].address = {0x13, 0x71, 0xDA, 0x7D, 0x1A, 0x00};
  StartSppLink(app, GetParam().dial_up);
  ASSERT_EQ(Sent().front().opcode, +Opcode::SDAP_CONNECT);
  std::vector<uint8_t> requests;
  for (const Reply& reply : GetParam().replies) {
    Module(reply.type, reply.opcode, Hex(reply.payload));
    app.PollCycle(PanelApp::kPollTimer);
    for (const auto& frame : Sent()) requests.push_back(frame.opcode);
  }
  EXPECT_EQ(requests, GetParam().requests);
  EXPECT_EQ(app.spp_state, GetParam().end_state);
  std::vector<std::string> machine;
  for (auto& l : Lines())
    if (l.rfind("***", 0) == 0) machine.push_back(l);
  EXPECT_EQ(machine, GetParam().machine_lines);
}

std::string Name(const ::testing::TestParamInfo<SppRow>& row) {
  std::string name = row.param.name;
  for (char& c : name) c = (c == '-') ? '_' : c;
  return name;
}

const Reply kConnected{C, Opcode::SDAP_CONNECT, "00"};
const Reply kBrowsed{C, Opcode::SDAP_SERVICE_BROWSE, "00 00 00 00 01 11 05"};
const Reply kEstablished{I, Opcode::SPP_LINK_ESTABLISHED, "00 13 71 DA 7D 1A 00 01 05"};
const Reply kDisconnected{C, Opcode::SDAP_DISCONNECT, "00"};

INSTANTIATE_TEST_SUITE_P(
    Table, SppLinkTest,
    ::testing::Values(
        SppRow{"link-up",
               false,
               {kConnected,
                kBrowsed,
                {C, Opcode::SPP_ESTABLISH_LINK, "00 01"},
                kEstablished,
                kDisconnected},
               {0x35, 0x0A, 0x33},
               5,
               {}},
        SppRow{"sdap-connect-fails",
               false,
               {{C, Opcode::SDAP_CONNECT, "04"}},
               {},
               0,
               {"*** SDAP Link Establishment Failed ***"}},
        SppRow{"browse-fails",
               false,
               {kConnected, {C, Opcode::SDAP_SERVICE_BROWSE, "01"}, kDisconnected},
               {0x35, 0x33},
               0,
               {"*** SDAP Service Browse Failed ***", "*** SPP Link Establishment Failed ***"}},
        SppRow{"local-port-not-open",
               false,
               {kConnected, kBrowsed, {C, Opcode::SPP_ESTABLISH_LINK, "21"}, kDisconnected},
               {0x35, 0x0A, 0x33},
               0,
               {"*** Local Port not open, pls check Local SDB settings!***",
                "*** SPP Link Establishment Failed ***"}},
        SppRow{"establish-fails-other-status",
               false,
               {kConnected, kBrowsed, {C, Opcode::SPP_ESTABLISH_LINK, "05"}, kDisconnected},
               {0x35, 0x0A, 0x33},
               0,
               {"*** SPP Link Establishment Failed ***"}},
        SppRow{"disconnect-fails",
               false,
               {kConnected, kBrowsed, kEstablished, {C, Opcode::SDAP_DISCONNECT, "02"}},
               {0x35, 0x0A, 0x33},
               0,
               {"*** SDAP Link Disconnect Failed ***"}},
        SppRow{"released-on-another-port",
               false,
               {kConnected, {I, Opcode::SPP_LINK_RELEASED, "00 03"}},
               {0x35},
               0,
               {"*** SPP Link released ***"}},
        SppRow{"dial-up-service-browse",
               true,
               {kConnected, {C, Opcode::SDAP_SERVICE_BROWSE, "00 00 00 00 03 11 07"}},
               {0x35, 0x0A},
               3,
               {}}),
    Name);

TEST_F(PanelFixture, SppLinkTakesTheRemotePortOfTheChosenService) {
  ConnectQuiet();
  app.CurrentOperation = 0;
  StartSppLink(app, true);
  Module(C, Opcode::SDAP_CONNECT, {0});
  app.PollCycle(PanelApp::kPollTimer);
  Sent();
  Module(C, Opcode::SDAP_SERVICE_BROWSE, Hex("00 00 00 00 03 11 07"));
  app.PollCycle(PanelApp::kPollTimer);
  const auto frames = Sent();
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_EQ(frames[0].payload.back(), 7);
}

// The bridge with a modem on a second cable.
class BridgeTest : public PanelFixture {
 protected:
  void OpenBridge() {
    ConnectQuiet();
    app.CurrentOperation = 0;
    app.ModemPortNumber = 5;
    app.ModemPort.SetComOpener([this](unsigned number) {
      EXPECT_EQ(number, 5u);
      if (modem_missing) throw CSerialException(ENOENT, "/dev/ttyS4: no such device");
      modem.host().Reopen();
      return Borrow(modem.host());
    });
    Module(I, Opcode::SPP_INCOMMING_LINK_ESTABLISHED, Hex("13 71 DA 7D 1A 00 02"));
    app.PollCycle(PanelApp::kPollTimer);
  }
  std::vector<uint8_t> ModemGot() {
    std::vector<uint8_t> out(modem.module().Queued());
    out.resize(modem.module().Read(out.data(), out.size(), {}).bytes);
    return out;
  }
  void ModemSays(const std::vector<uint8_t>& bytes) {
    modem.module().Write(bytes.data(), bytes.size());
  }

  platform::MemoryLine modem{"memory:modem-host", "memory:modem"};
  bool modem_missing = false;
};

TEST_F(BridgeTest, ForwardsBothWaysInPiecesAndResendsUntilConfirmed) {
  OpenBridge();
  EXPECT_EQ(app.dun_state, 3);
  EXPECT_EQ(modem.host().settings().speed, 115200u);
  EXPECT_EQ(ModemGot(), Hex("41 54 45 30 0D"));  // ATE0
  ModemSays(Hex("4F 4B 0D"));
  app.PollCycle(PanelApp::kPollTimer);
  EXPECT_EQ(app.dun_state, 4);
  Sent();

  // Remote data to the modem.
  Module(I, Opcode::SPP_INCOMING_DATA, Hex("02 02 00 41 54"));
  app.PollCycle(PanelApp::kPollTimer);
  EXPECT_EQ(ModemGot(), Hex("41 54"));

  // 400 modem bytes: a piece of 330, sent again after an error, the other 70 after the confirm.
  ModemSays(std::vector<uint8_t>(400, 0x55));
  app.PollCycle(PanelApp::kPollTimer);
  auto frames = Sent();
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_EQ(frames[0].opcode, +Opcode::SPP_SEND_DATA);
  EXPECT_EQ(frames[0].payload.size(), 333u);
  EXPECT_EQ(frames[0].payload[0], 2);
  Module(C, Opcode::SPP_SEND_DATA, Hex("1E 02"));
  app.PollCycle(PanelApp::kPollTimer);
  frames = Sent();
  ASSERT_EQ(frames.size(), 1u) << "resent after status 1E, once";
  EXPECT_EQ(frames[0].payload.size(), 333u);
  Module(C, Opcode::SPP_SEND_DATA, Hex("00 02"));
  app.PollCycle(PanelApp::kPollTimer);
  frames = Sent();
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_EQ(frames[0].payload.size(), 3u + 70u);
  Module(C, Opcode::SPP_SEND_DATA, Hex("00 02"));
  app.PollCycle(PanelApp::kPollTimer);
  EXPECT_TRUE(Sent().empty());

  // The link ends: the modem port is closed.
  Module(I, Opcode::SPP_LINK_RELEASED, Hex("00 02"));
  app.PollCycle(PanelApp::kPollTimer);
  EXPECT_EQ(app.dun_state, 0);
  EXPECT_FALSE(app.ModemPort.IsOpen());
}

TEST_F(BridgeTest, AModemPortThatCannotBeOpenedReleasesTheLink) {
  modem_missing = true;
  OpenBridge();
  EXPECT_EQ(app.dun_state, 0);
  ASSERT_EQ(dialogs.records().size(), 1u);
  EXPECT_EQ(dialogs.records()[0].text,
            "Not able to open Modem Port. Please choose correct Comport and try again.");
  const auto frames = Sent();
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_EQ(frames[0].opcode, +Opcode::SPP_RELEASE_LINK);
  EXPECT_EQ(frames[0].payload, Hex("02"));
}

}  // namespace
}  // namespace tarvo::smart::testing
