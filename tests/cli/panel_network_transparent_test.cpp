// The control panel's core (ModuleSession: PanelApp and PanelController, its CSerialPort opening
// rfc2217://) against velda-sim --rfc2217 in its own process, where breaks are real in both
// directions: transparent mode with raw data both ways, left through the panel's break with a
// command that gets its confirm after it, and left through the module's break when the link ends.
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cli/module_session.h"
#include "proto/bd_address.h"
#include "tests/cli/velda_sim_process.h"

namespace tarvo::cli {
namespace {

using testing::VeldaSim;

constexpr char kPartner[] = "00:1A:7D:DA:71:13";

// One remote device whose serial port service echoes what it gets.
constexpr char kScenario[] = R"({
  "module": { "name": "Net Sim", "address": "00:11:22:33:44:55", "ports_to_open": 1 },
  "devices": [
    { "address": "00:1A:7D:DA:71:13", "name": "Echo Phone", "class_of_device": "0x5A020C",
      "services": [ { "uuid": "0x1101", "channel": 1, "name": "Serial Port",
                      "behaviour": { "type": "echo" } } ] }
  ]
})";

class PanelNetworkTransparentTest : public ::testing::Test {
 protected:
  void SetUp() override {
    scenario_ = std::filesystem::temp_directory_path() /
                ("tarvo-net-scenario-" + std::to_string(::getpid()) + ".json");
    std::ofstream(scenario_) << kScenario;
    sim_ = std::make_unique<VeldaSim>(
        VELDA_SIM_BINARY, std::vector<std::string>{"--rfc2217", "0", "--scenario", scenario_},
        testing::SimStdin::kOpen);
    ASSERT_EQ(sim_->device().rfind("rfc2217://127.0.0.1:", 0), 0u) << sim_->device();

    ModulePortOptions options;
    options.port = sim_->device();
    session_ = std::make_unique<ModuleSession>(options);
    session_->panel().SetStatusListener(
        [this](const std::string& line) { lines_.push_back(line); });
    ASSERT_TRUE(session_->Connect()) << Trace();
  }

  void TearDown() override {
    session_.reset();
    if (sim_) sim_->Stop();
    std::filesystem::remove(scenario_);
  }

  smart::PanelApp& app() { return session_->app(); }
  smart::PanelController& panel() { return session_->panel(); }

  bool SawLine(const std::string& start) const {
    return std::any_of(lines_.begin(), lines_.end(),
                       [&](const std::string& line) { return line.rfind(start, 0) == 0; });
  }

  std::string Trace() {
    std::string text;
    for (const std::string& line : lines_) text += line + "\n";
    return text;
  }

  // Opens the SPP link to the partner, enters transparent mode and has raw bytes echoed back.
  void EnterTransparentModeAndEcho(const std::string& text) {
    if (!app().port_open[1]) {
      const proto::BdAddress address = *proto::ParseBdAddress(kPartner);
      ASSERT_TRUE(app().inquiry.Add(address, std::vector<uint8_t>{0, 0, 0}));
      panel().controls().device = static_cast<int>(app().inquiry.device_count - 1);
      panel().SppConnectClicked();
      ASSERT_TRUE(session_->WaitFor([&] { return app().port_open[1] && app().spp_state == 5; }))
          << Trace();
    }
    panel().TransparentClicked();
    ASSERT_TRUE(session_->WaitFor([&] { return app().TransparentMode; })) << Trace();
    lines_.clear();
    panel().controls().spp_data = text;
    ASSERT_TRUE(panel().SendClicked());
    ASSERT_TRUE(session_->WaitFor([&] { return SawLine("Rx(RAW): " + text); })) << Trace();
    EXPECT_TRUE(SawLine("TX(RAW): " + text)) << Trace();
  }

  std::filesystem::path scenario_;
  std::unique_ptr<VeldaSim> sim_;
  std::unique_ptr<ModuleSession> session_;
  std::vector<std::string> lines_;
};

TEST_F(PanelNetworkTransparentTest, ThePanelsBreakEndsItAndTheNextCommandGetsItsConfirm) {
  EnterTransparentModeAndEcho("raw one");
  // A request in transparent mode goes out behind a break pulse; the module ends transparent mode
  // on it, answers with its own break and the indication, then takes the request.
  app().SetScanMode(0x01, 0x01);
  ASSERT_TRUE(session_->WaitUntilSettled()) << Trace();
  EXPECT_FALSE(app().TransparentMode);
  EXPECT_TRUE(app().port_open[1]);

  // The trace from the first transparent run on: the panel's break, the module's, then the
  // request and its confirm.
  const std::string trace = sim_->Stop();
  const auto raw = trace.find("RX raw");
  const auto host_break = trace.find("RX break", raw);
  const auto module_break = trace.find("TX break", host_break);
  const auto request = trace.find("RX Request GAP_SET_SCANMODE", module_break);
  const auto confirm = trace.find("TX Confirm GAP_SET_SCANMODE", request);
  EXPECT_NE(raw, std::string::npos) << trace;
  EXPECT_NE(host_break, std::string::npos) << trace;
  EXPECT_NE(module_break, std::string::npos) << trace;
  EXPECT_NE(request, std::string::npos) << trace;
  EXPECT_NE(confirm, std::string::npos) << trace;
}

TEST_F(PanelNetworkTransparentTest, TheModulesBreakEndsItWhenTheLinkIsReleased) {
  EnterTransparentModeAndEcho("raw two");
  ASSERT_TRUE(sim_->Command("release 1"));
  ASSERT_TRUE(session_->WaitFor([&] { return !app().TransparentMode && !app().port_open[1]; }))
      << Trace();
  // Back in command mode the panel talks to the module as before.
  app().SetScanMode(0x01, 0x00);
  EXPECT_TRUE(session_->WaitUntilSettled()) << Trace();

  // The panel's break at connect reached the module before its first request; after the
  // transparent run only the module broke.
  const std::string trace = sim_->Stop();
  EXPECT_LT(trace.find("RX break"), trace.find("RX Request")) << trace;
  const auto raw = trace.find("RX raw");
  ASSERT_NE(raw, std::string::npos) << trace;
  EXPECT_EQ(trace.find("RX break", raw), std::string::npos) << trace;
  EXPECT_NE(trace.find("TX break", raw), std::string::npos) << trace;
  EXPECT_NE(trace.find("TX Confirm GAP_SET_SCANMODE", raw), std::string::npos) << trace;
}

}  // namespace
}  // namespace tarvo::cli
