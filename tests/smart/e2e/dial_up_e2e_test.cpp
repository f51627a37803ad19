// A dial-up session through the panel's bridge over two ptys: velda-sim plays the module with a
// dial-up client on it, a second velda-sim the modem on a COM number of a ports file of the test's
// own. The client opens a link to the panel's dial-up service (local port 2), the panel brings its
// modem up, the client's dial and the modem's result code cross, then data with every byte value
// go to the modem and come back through its echo, and the client's release ends the bridge.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "smart/module/panel_app.h"
#include "smart/ui/panel_controller.h"
#include "tests/cli/velda_sim_process.h"
#include "tests/smart/e2e/panel_on_pty.h"

namespace tarvo::smart::testing {
namespace {

using tarvo::testing::SimStdin;
using tarvo::testing::VeldaSim;
using Lines = std::vector<std::string>;

constexpr unsigned kModemCom = 9;
constexpr std::size_t kDataBytes = 4096;  // sixteen rounds of all byte values, thirteen pieces
const std::string kClient = "00:0B:CE:05:66:A1";
const std::string kConnect = "\r\nCONNECT 115200\r\n";
const std::string kModemAnswerToEchoOff = "ATE0\r\r\nOK\r\n";

std::string Scenario(const std::string& received_file) {
  return R"({
    "module": { "ports_to_open": 15 },
    "devices": [
      { "address": ")" +
         kClient + R"(", "name": "Laptop", "services": [
          { "uuid": "0x1103", "channel": 2, "name": "Dial-up Networking",
            "behaviour": { "type": "dun-client", "pattern": )" +
         std::to_string(kDataBytes) + R"(, "file": ")" + received_file + R"(" } } ] }
    ]
  })";
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class DialUpE2eTest : public PanelOnSimTest {
 protected:
  void SetUp() override {
    // The panel finds its modem by COM number in this ports file only.
    ASSERT_EQ(::setenv("TARVO_PORTS_FILE", folder_.Path("ports.ini").c_str(), 1), 0);
    modem_ = std::make_unique<VeldaSim>(
        VELDA_SIM_BINARY,
        std::vector<std::string>{"--modem", "--quiet", "--com", std::to_string(kModemCom)},
        SimStdin::kOpen);
    ASSERT_FALSE(modem_->device().empty()) << modem_->Stop();
    ASSERT_NO_FATAL_FAILURE(StartSim("dun.json", Scenario(folder_.Path("client-received.bin"))));
  }
  void TearDown() override {
    const std::string modem_trace = modem_ ? modem_->Stop() : "";
    if (HasFailure()) std::printf("the modem printed:\n%s\n", modem_trace.c_str());
    PanelOnSimTest::TearDown();
    ::unsetenv("TARVO_PORTS_FILE");
  }

  std::unique_ptr<VeldaSim> modem_;
};

TEST_F(DialUpE2eTest, BridgesTheDialAndDataBothWaysUntilTheClientReleases) {
  PanelOnPty& p = *panel_;
  PanelApp& app = p.app();
  // After "Connect" no modem port is chosen until the combo is set again.
  p.panel().ModemPortSelected(static_cast<int>(kModemCom) - 1);
  ASSERT_EQ(app.ModemPortNumber, kModemCom);

  const std::size_t mark = p.lines().size();
  ASSERT_TRUE(sim_->Command("incoming " + kClient + " 2 2"));
  ASSERT_TRUE(p.WaitFor([&] { return app.dun_state == 4; }));
  EXPECT_TRUE(app.ModemPort.IsOpen());
  EXPECT_EQ(p.LinesFrom(mark, "Incoming Link"),
            Lines{"Incoming Link Established, 0x02, 00:0b:ce:05:66:a1"});

  // The client dials once the bridge runs, sees CONNECT and sends all its data; the modem takes
  // the dial after the panel switched its echo off, and all the data.
  ASSERT_TRUE(WaitForSimState(p, *sim_, "dial-up client, 1 dials, connected, 4096 of 4096"));
  ASSERT_TRUE(WaitForSimState(
      p, *modem_, "modem, connected, echo off, 1 calls, 4096 data bytes received, data mode echo"));
  // The modem echoed every byte before it counted it: once the panel holds nothing of it any more
  // and every piece is confirmed, all of it has reached the client.
  ASSERT_TRUE(p.WaitFor([&] {
    return app.ModemPort.BytesWaiting().bytes == 0 && app.modem_count == 0 &&
           app.bridge_pending == 0;
  }));
  ASSERT_TRUE(p.WaitUntilSettled());
  EXPECT_EQ(app.dun_state, 4);

  // The client hangs up (reason 0x13, the remote side ended it): the bridge ends and the modem
  // port is closed.
  const std::size_t release_mark = p.lines().size();
  ASSERT_TRUE(sim_->Command("release 2"));
  ASSERT_TRUE(p.WaitFor([&] { return app.dun_state == 0 && !app.ModemPort.IsOpen(); }));
  EXPECT_EQ(p.LinesFrom(release_mark, "SPP Link Released"),
            Lines{"SPP Link Released LP:02, Reason:13"});
  EXPECT_FALSE(app.port_open[2]);
  EXPECT_TRUE(IsSubsequence(p.bridge_trail.values(), {0, 1, 3, 4, 0}))
      << ::testing::PrintToString(p.bridge_trail.values());
  // velda-sim's answer to "state" comes after the link ended, when the client's file is closed.
  ASSERT_TRUE(WaitForSimState(p, *sim_, "paired:"));

  // What the client received: perhaps the part of the modem's answer to ATE0 that came after
  // the panel discarded the first bytes, then the result code, then its own data intact.
  std::string expected(kDataBytes, '\0');
  for (std::size_t i = 0; i < kDataBytes; ++i) expected[i] = static_cast<char>(i);
  const std::string received = ReadFile(folder_.Path("client-received.bin"));
  const auto connect = received.find(kConnect);
  ASSERT_NE(connect, std::string::npos) << "the result code never reached the client";
  const std::string before = received.substr(0, connect);
  EXPECT_TRUE(kModemAnswerToEchoOff.ends_with(before)) << ::testing::PrintToString(before);
  EXPECT_TRUE(received.substr(connect + kConnect.size()) == expected)
      << "received " << received.size() - connect - kConnect.size() << " data bytes of "
      << kDataBytes << ", not the bytes sent";
}

}  // namespace
}  // namespace tarvo::smart::testing
