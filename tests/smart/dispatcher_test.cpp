// The dispatcher as a table: a packet in, the state it changes and the exact status lines out.
#include <functional>

#include <gtest/gtest.h>

#include "proto/opcodes.h"
#include "smart/module/dispatcher.h"
#include "tests/smart/panel_fixture.h"

namespace tarvo::smart::testing {
namespace {

using proto::Opcode;
using proto::PacketType;
constexpr auto C = PacketType::kConfirm;
constexpr auto I = PacketType::kIndication;

struct DispatchRow {
  std::string name;
  PacketType type;
  Opcode opcode;
  const char* payload;
  std::vector<std::string> lines;
  std::function<void(PanelApp&)> before = [](PanelApp&) {};
  std::function<void(const PanelApp&)> check = [](const PanelApp&) {};
};

class DispatcherTest : public PanelFixture, public ::testing::WithParamInterface<DispatchRow> {};

TEST_P(DispatcherTest, ChangesStateAndWritesItsLine) {
  ConnectQuiet();
  app.CurrentOperation = 0;
  if (GetParam().before) GetParam().before(app);
  Module(GetParam().type, GetParam().opcode, Hex(GetParam().payload));
  app.PollCycle(PanelApp::kPollTimer);
  EXPECT_EQ(Lines(), GetParam().lines);
  if (GetParam().check) GetParam().check(app);
  EXPECT_FALSE(app.ReceivedPacket.complete);
}

std::string Name(const ::testing::TestParamInfo<DispatchRow>& row) {
  std::string name = row.param.name;
  for (char& c : name) c = (c == '-') ? '_' : c;
  return name;
}

INSTANTIATE_TEST_SUITE_P(
    Table, DispatcherTest,
    ::testing::Values(
        DispatchRow{"velda-ready-0212",
                    I,
                    Opcode::VELDA_READY,
                    "04 30 32 31 32",
                    {"Tarvo Ready, v0212"},
                    [](PanelApp& a) {
                      a.spp_state = 5;
                      a.port_open[1] = true;
                      a.acl_count = 2;
                    },
                    [](const PanelApp& a) {
                      EXPECT_EQ(a.firmware_version, 212);
                      EXPECT_EQ(a.spp_state, 0);
                      EXPECT_FALSE(a.port_open[1]);
                      EXPECT_EQ(a.acl_count, 0);
                      EXPECT_TRUE(a.module_ready);
                      EXPECT_EQ(a.CurrentOperation, 0);
                    }},
        DispatchRow{"velda-ready-short-keeps-version",
                    I,
                    Opcode::VELDA_READY,
                    "04 30",
                    {"Tarvo Ready, v0"},
                    [](PanelApp& a) { a.firmware_version = 300; },
                    [](const PanelApp& a) { EXPECT_EQ(a.firmware_version, 300); }},
        DispatchRow{"read-bda-with-ff-is-zero",
                    C,
                    Opcode::GAP_READ_LOCAL_BDA,
                    "00 12 34 56 FF 9A BC",
                    {"Read Local BD_Addr, 0x00"},
                    {},
                    [](const PanelApp& a) { EXPECT_EQ(a.local_address, proto::BdAddress{}); }},
        DispatchRow{
            "read-bda",
            C,
            Opcode::GAP_READ_LOCAL_BDA,
            "00 12 34 56 78 9A BC",
            {"Read Local BD_Addr, 0x00"},
            {},
            [](const PanelApp& a) {
              EXPECT_EQ(a.local_address, (proto::BdAddress{0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC}));
            }},
        DispatchRow{"read-local-name-cut-to-30",
                    C,
                    Opcode::GAP_READ_LOCAL_NAME,
                    "00 28 41 41 41 41 41 41 41 41 41 41 41 41 41 41 41 41 41 41 41 41 41 41 41 "
                    "41 41 41 41 41 41 41 42 42 42 42 42 42 42 42 42 42",
                    {"Read Local Name, 0x00"},
                    {},
                    [](const PanelApp& a) {
                      EXPECT_EQ(a.local_name_length, 30);
                      EXPECT_EQ(a.local_name[29], 0x41);
                      EXPECT_EQ(a.local_name[30], 0);
                    }},
        DispatchRow{"fixed-pin",
                    C,
                    Opcode::GAP_GET_FIXED_PIN,
                    "00 04 31 32 33 34",
                    {"Get Fixed Pin, Status:00"},
                    {},
                    [](const PanelApp& a) {
                      EXPECT_EQ(a.pin_length, 4);
                      EXPECT_EQ(a.pin[3], '4');
                      EXPECT_EQ(a.pin[4], 0);
                    }},
        DispatchRow{"fixed-pin-longer-than-payload",
                    C,
                    Opcode::GAP_GET_FIXED_PIN,
                    "00 30 31",
                    {"Get Fixed Pin, Status:00"},
                    {},
                    [](const PanelApp& a) { EXPECT_EQ(a.pin_length, 1); }},
        DispatchRow{"incoming-data-port-1",
                    I,
                    Opcode::SPP_INCOMING_DATA,
                    "01 04 00 41 42 0D 0A",
                    {"Incoming Data, LP:01 Data: AB"}},
        DispatchRow{"incoming-data-port-3-to-at-buffer",
                    I,
                    Opcode::SPP_INCOMING_DATA,
                    "03 03 00 41 54 0D",
                    {"Incoming Data, LP:03 Data: AT"},
                    {},
                    [](const PanelApp& a) { EXPECT_EQ(a.links[2].at.count, 3); }},
        DispatchRow{"incoming-data-at-buffer-full",
                    I,
                    Opcode::SPP_INCOMING_DATA,
                    "04 03 00 41 54 0D",
                    {"Incoming Data, LP:04 Data: AT"},
                    [](PanelApp& a) { a.links[3].at.count = 999; },
                    [](const PanelApp& a) { EXPECT_EQ(a.links[3].at.count, 1000); }},
        DispatchRow{"incoming-data-silent-while-sending",
                    I,
                    Opcode::SPP_INCOMING_DATA,
                    "01 01 00 41",
                    {},
                    [](PanelApp& a) { a.spp_state = 10; }},
        DispatchRow{"acl-established-no-link-setup",
                    I,
                    Opcode::GAP_ACL_ESTABLISHED,
                    "13 71 DA 7D 1A 00 00",
                    {"ACL Established, Status:00, 00:1a:7d:da:71:13, Time: 0ms, Av: 0ms"},
                    {},
                    [](const PanelApp& a) { EXPECT_EQ(a.acl_count, 1); }},
        DispatchRow{"acl-timed-out",
                    I,
                    Opcode::GAP_ACL_ESTABLISHED,
                    "13 71 DA 7D 1A 00 04",
                    {"*** Link Establishment Timed Out, Try again !! ***"},
                    {},
                    [](const PanelApp& a) { EXPECT_EQ(a.acl_count, 0); }},
        DispatchRow{"acl-auth-failed",
                    I,
                    Opcode::GAP_ACL_ESTABLISHED,
                    "13 71 DA 7D 1A 00 05",
                    {"*** Authentication failed, pls check Pin !! ***"}},
        DispatchRow{
            "acl-other-status-silent", I, Opcode::GAP_ACL_ESTABLISHED, "13 71 DA 7D 1A 00 07", {}},
        DispatchRow{"acl-short-no-change",
                    I,
                    Opcode::GAP_ACL_ESTABLISHED,
                    "13 71",
                    {},
                    {},
                    [](const PanelApp& a) { EXPECT_EQ(a.acl_count, 0); }},
        DispatchRow{
            "acl-headset-pairing",
            I,
            Opcode::GAP_ACL_ESTABLISHED,
            "01 02 03 04 05 06 00",
            // The poll's refresh then leaves pairing mode (state 40 back to 0).
            {"ACL Established, Status:00, 06:05:04:03:02:01, Time: 0ms, Av: 0ms",
             "Scan Mode Set, Connectable:81, Discoverable:00"},
            [](PanelApp& a) { a.awaiting_gateway = true; },
            [](const PanelApp& a) {
              EXPECT_EQ(a.hs_state, 0);
              EXPECT_EQ(a.links[3].address, (proto::BdAddress{0x01, 0x02, 0x03, 0x04, 0x05, 0x06}));
              EXPECT_EQ(a.links[3].remote_port, 0xFF);
              EXPECT_FALSE(a.awaiting_gateway);
            }},
        DispatchRow{"transparent-set",
                    C,
                    Opcode::SPP_TRANSPARENT_MODE,
                    "00 01",
                    {"*** Tranparent Mode successfully set, LP:01"},
                    {},
                    [](const PanelApp& a) { EXPECT_TRUE(a.TransparentMode); }},
        DispatchRow{"transparent-no-link",
                    C,
                    Opcode::SPP_TRANSPARENT_MODE,
                    "1F",
                    {"*** Tranparent Mode failed, No active Link"}},
        DispatchRow{"transparent-one-link",
                    C,
                    Opcode::SPP_TRANSPARENT_MODE,
                    "23",
                    {"*** Tranparent Mode failed, only possible with ONE active link, close "
                     "other links and try again."}},
        DispatchRow{"incoming-link-port-2",
                    I,
                    Opcode::SPP_INCOMMING_LINK_ESTABLISHED,
                    "13 71 DA 7D 1A 00 02",
                    {"Incoming Link Established, 0x02, 00:1a:7d:da:71:13"},
                    {},
                    [](const PanelApp& a) {
                      // No modem port chosen: the poll reports it and gives the link up.
                      EXPECT_FALSE(a.port_open[2]);
                      EXPECT_EQ(a.links[1].address[0], 0x13);
                      EXPECT_EQ(a.dun_state, 0);
                    }},
        DispatchRow{"incoming-link-port-1",
                    I,
                    Opcode::SPP_INCOMMING_LINK_ESTABLISHED,
                    "13 71 DA 7D 1A 00 01",
                    {"Incoming Link Established, 0x01, 00:1a:7d:da:71:13"},
                    {},
                    [](const PanelApp& a) { EXPECT_EQ(a.spp_state, 5); }},
        DispatchRow{"link-released-port-1",
                    I,
                    Opcode::SPP_LINK_RELEASED,
                    "16 01",
                    // The row ends the link before the machine would run: no machine line.
                    {"SPP Link Released LP:01, Reason:16"},
                    [](PanelApp& a) {
                      a.spp_state = 5;
                      a.port_open[1] = true;
                    },
                    [](const PanelApp& a) {
                      EXPECT_EQ(a.spp_state, 0);
                      EXPECT_FALSE(a.port_open[1]);
                    }},
        DispatchRow{"write-nvs-indication",
                    I,
                    Opcode::WRITE_NVS,
                    "1F 01 02 AA BB",
                    {"Write NVS Indicator"},
                    {},
                    [](const PanelApp& a) {
                      EXPECT_EQ(a.NvsImage[287], 0xAA);
                      EXPECT_EQ(a.NvsImage[288], 0xBB);
                    }},
        DispatchRow{"write-nvs-past-image-ignored",
                    I,
                    Opcode::WRITE_NVS,
                    "FF FF 02 AA BB",
                    {"Write NVS Indicator"}},
        DispatchRow{"pin-request",
                    I,
                    Opcode::GAP_GET_PIN,
                    "01 02 03 04 05 06",
                    {},
                    {},
                    [](const PanelApp& a) {
                      EXPECT_EQ(a.CurrentOperation, 200);
                      EXPECT_EQ(a.pin_request_address[5], 6);
                    }},
        DispatchRow{"pin-request-too-short",
                    I,
                    Opcode::GAP_GET_PIN,
                    "01 02",
                    {},
                    {},
                    [](const PanelApp& a) { EXPECT_EQ(a.CurrentOperation, 0); }},
        DispatchRow{"await-init-starts-auto-baud-chain",
                    I,
                    Opcode::AWAIT_INITIALIZATION_EVENT,
                    "",
                    {"Await Initialization Mode"},
                    {},
                    [](const PanelApp& a) { EXPECT_EQ(a.CurrentOperation, 151); }},
        DispatchRow{"enter-bt-confirm",
                    C,
                    Opcode::AWAIT_INITIALIZATION_EVENT,
                    "00",
                    {"Enter BT Mode, Status: 0x00"}},
        DispatchRow{"service-browse",
                    C,
                    Opcode::SDAP_SERVICE_BROWSE,
                    "00 00 00 00 01 11 05",
                    {"Service Browse Status:00, Port:05, UUID:1101"}},
        DispatchRow{"sco-established",
                    I,
                    Opcode::GAP_ESTABLISH_SCO_LINK,
                    "00 01 02 03 04 05 06",
                    {"SCO Link Established, Status, 00, 06:05:04:03:02:01"},
                    {},
                    [](const PanelApp& a) { EXPECT_TRUE(a.sco_active); }},
        DispatchRow{"sdap-connect",
                    C,
                    Opcode::SDAP_CONNECT,
                    "00",
                    {"SDAP Connect Status:00"},
                    {},
                    [](const PanelApp& a) { EXPECT_TRUE(a.sdap_connected); }},
        DispatchRow{"empty-payload-shows-zero",
                    C,
                    Opcode::SET_EVENT_FILTER,
                    "",
                    {"Set Event Filter, 0x00"}},
        DispatchRow{"unknown-opcode-silent", C, static_cast<Opcode>(0x7A), "00", {}}),
    Name);

class DispatchOrderTest : public PanelFixture {};

TEST_F(DispatchOrderTest, EveryLineOfOneReadKeepsItsPlace) {
  ConnectQuiet();
  app.CurrentOperation = 0;
  for (int i = 0; i < 5; ++i) Module(C, Opcode::SET_EVENT_FILTER, {static_cast<uint8_t>(i)});
  app.PollCycle(PanelApp::kPollTimer);
  EXPECT_EQ(Lines(), (std::vector<std::string>{"Set Event Filter, 0x00", "Set Event Filter, 0x01",
                                               "Set Event Filter, 0x02", "Set Event Filter, 0x03",
                                               "Set Event Filter, 0x04"}));
}

TEST_F(DispatchOrderTest, TransparentRawInputIsShownOnAnOpenLinkAndAlwaysTaken) {
  ConnectQuiet();
  app.CurrentOperation = 0;
  for (const uint8_t state : {uint8_t{5}, uint8_t{3}}) {
    app.spp_state = state;
    app.TransparentMode = true;
    const uint8_t raw[] = {'h', 'e', 'y'};
    line.module().Write(raw, 3);
    app.PollCycle(PanelApp::kPollTimer);
    EXPECT_EQ(line.host().BytesWaiting(), 0u);
    EXPECT_EQ(app.ReceivePosition, 0u);
  }
  const auto lines = Lines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0], "Rx(RAW): hey" + std::string(147, ' '));
}

TEST_F(DispatchOrderTest, ABreakAloneEndsTransparentMode) {
  ConnectQuiet();
  app.TransparentMode = true;
  line.module().SetBreak(true);
  line.module().SetBreak(false);
  app.PollCycle(PanelApp::kPollTimer);
  EXPECT_FALSE(app.TransparentMode);
  Module(C, Opcode::SET_EVENT_FILTER, {0});
  app.PollCycle(PanelApp::kPollTimer);
  EXPECT_EQ(Lines(), std::vector<std::string>{"Set Event Filter, 0x00"});
}

TEST_F(DispatchOrderTest, WatchdogReportsASilentModuleAndStopsAtDisconnect) {
  ConnectQuiet(true);
  Advance(4000);
  ASSERT_EQ(dialogs.records().size(), 1u);
  EXPECT_EQ(dialogs.records()[0].text, "Communication timed out, check UART speed and port");
  EXPECT_EQ(dialogs.records()[0].caption, "UART Error");
  dialogs.Clear();
  app.Disconnect();
  line.host().Reopen();
  ConnectQuiet(true);
  app.Disconnect();
  Advance(5000);
  EXPECT_TRUE(dialogs.records().empty());
  EXPECT_FALSE(app.PollTimerRunning());
}

TEST_F(DispatchOrderTest, ConnectWithoutAPortShowsTheFailure) {
  ::setenv("TARVO_PORTS_FILE", "/nonexistent/ports.ini", 1);
  EXPECT_FALSE(app.Connect(ConnectOptions{}));
  ASSERT_EQ(dialogs.records().size(), 1u);
  EXPECT_EQ(dialogs.records()[0].text, "Failed to open COM Port!");
  EXPECT_FALSE(app.ModulePort.IsOpen());
}

}  // namespace
}  // namespace tarvo::smart::testing
