// tarvo module with a port, against velda-sim on a pty: what each action prints, its exit code and
// the requests the simulated module received; the failures with their messages; a provisioning
// script that ends in a saved configuration.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "platform/serial_device.h"
#include "tests/cli/module_sim_support.h"
#include "tests/cli/velda_sim_process.h"
#include "tests/support/run_program.h"

namespace tarvo::cli {
namespace {

using testing::ActionRequests;
using testing::kClosedLine;
using testing::Lines;
using testing::RunLines;
using testing::RunProgram;
using testing::SplitLines;
using testing::VeldaSim;
using TarvoModuleSimTest = testing::ModuleSimTest;

struct ActionRow {
  const char* name;
  std::vector<std::string> sim_args;
  std::vector<std::string> args;
  int exit_code;
  Lines out;  // empty: the run did not connect
  std::string err;
  Lines requests;
};

TEST_F(TarvoModuleSimTest, ActionsPrintTheirStatusLinesAndSendTheirRequests) {
  const ActionRow rows[] = {
      {"info",
       {},
       {"info"},
       0,
       RunLines({"Name: Tarvo Sim", "Address: 00:11:22:33:44:55", "PIN: 0000", "Firmware: 0212"}),
       "",
       {}},
      {"set-name",
       {},
       {"set-name", "Line 7"},
       0,
       RunLines({"Write Local Name, 0x00"}),
       "",
       {"RX Request GAP_WRITE_LOCAL_NAME 07 4C 69 6E 65 20 37 00"}},
      {"set-pin",
       {},
       {"set-pin", "4711"},
       0,
       RunLines({"Set Fixed Pin, 0x00"}),
       "",
       {"RX Request GAP_SET_FIXED_PIN 04 34 37 31 31"}},
      {"set-address",
       {},
       {"set-address", "0123456789ab"},
       0,
       RunLines({"Change Local BDAddr, 0x00"}),
       "",
       {"RX Request CHANGE_LOCAL_BDADDRESS AB 89 67 45 23 01"}},
      {"scan-mode-none",
       {},
       {"scan-mode", "none"},
       0,
       RunLines({"Scan Mode Set, Status:00"}),
       "",
       {"RX Request GAP_SET_SCANMODE 00 00"}},
      {"scan-mode-connectable",
       {},
       {"scan-mode", "connectable-interlaced"},
       0,
       RunLines({"Scan Mode Set, Connectable:81, Discoverable:00", "Scan Mode Set, Status:00"}),
       "",
       {"RX Request GAP_SET_SCANMODE 81 00"}},
      {"class",
       {},
       {"class", "handsfree"},
       0,
       RunLines({"Store Class of Device, 0x00"}),
       "",
       {"RX Request STORE_CLASS_OF_DEVICE 08 04 20"}},
      // Failures.
      {"name-of-31",
       {},
       {"set-name", std::string(31, 'n')},
       1,
       RunLines({}),
       "tarvo: Maximum length of the name is 30bytes!\n",
       {}},
      {"error-status",
       {"--fault", "status GAP_SET_FIXED_PIN 0x12"},
       {"set-pin", "1"},
       1,
       RunLines({"Set Fixed Pin, 0x12"}),
       "",
       {"RX Request GAP_SET_FIXED_PIN 01 31 (fault: status 0x12)"}},
      {"module-silent",
       {"--fault", "silent GAP_WRITE_LOCAL_NAME"},
       // Time enough for the connection on a busy machine; the unanswered request then times out.
       {"--timeout", "2000", "set-name", "X"},
       1,
       RunLines({}),
       "tarvo: No answer from the module.\n",
       {"RX Request GAP_WRITE_LOCAL_NAME 02 58 00 (fault: no reply)"}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    VeldaSim sim(VELDA_SIM_BINARY, row.sim_args);
    ASSERT_FALSE(sim.device().empty());
    std::vector<std::string> argv = {TARVO_BINARY, "module", "--port", sim.device()};
    argv.insert(argv.end(), row.args.begin(), row.args.end());
    const auto result = RunProgram(argv);
    EXPECT_EQ(result.exit_code, row.exit_code);
    EXPECT_EQ(SplitLines(result.out), row.out);
    EXPECT_EQ(result.err, row.err);
    EXPECT_EQ(ActionRequests(sim.Stop()), row.requests);
  }
}

TEST_F(TarvoModuleSimTest, UsageErrorsNeedNoModule) {
  struct Row {
    std::vector<std::string> args;
    const char* err_part;
  };
  const Row rows[] = {
      {{"--port", "/dev/null", "set-address", "0123456789a"}, "12 hexadecimal digits"},
      {{"--port", "/dev/null", "set-address", "0123456789ag"}, "12 hexadecimal digits"},
      {{"--port", "/dev/null", "spp", "00:11:22"}, "not an address"},
      {{"--port", "/dev/null", "class", "laptop"}, "laptop"},
      {{"--port", "/dev/null", "spp", "00:11:22:33:44:55", "--receive-file", "f"}, "--seconds"},
      {{"--port", "/dev/null", "spp", "00:11:22:33:44:55", "--seconds", "1"}, "--receive-file"},
      {{"--port", "/dev/null", "spp", "00:11:22:33:44:55", "--packet-size", "9"}, "--send-file"},
      {{"--port", "/dev/null", "spp", "00:11:22:33:44:55", "--send-file", "f", "--delay", "-1"},
       "--delay"},
      {{"info"}, "--port"},
  };
  for (const auto& row : rows) {
    std::vector<std::string> argv = {TARVO_BINARY, "module"};
    argv.insert(argv.end(), row.args.begin(), row.args.end());
    SCOPED_TRACE(argv.back());
    const auto result = RunProgram(argv);
    EXPECT_EQ(result.exit_code, 2);
    EXPECT_EQ(result.out, "");
    EXPECT_NE(result.err.find(row.err_part), std::string::npos) << result.err;
  }
}

TEST_F(TarvoModuleSimTest, APortInUseIsReported) {
  VeldaSim sim(VELDA_SIM_BINARY, {"--quiet"});
  ASSERT_FALSE(sim.device().empty());
  platform::SerialDevice holder;
  ASSERT_TRUE(holder.Open(sim.device()));
  const auto result = RunProgram({TARVO_BINARY, "module", "--port", sim.device(), "info"});
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, "tarvo: Failed to open COM Port!\n");
}

TEST_F(TarvoModuleSimTest, InquiryWithNamesListsTheDevices) {
  VeldaSim sim(VELDA_SIM_BINARY, {"--quiet"});
  ASSERT_FALSE(sim.device().empty());
  const auto result =
      RunProgram({TARVO_BINARY, "module", "--port", sim.device(), "inquiry", "--names"});
  ASSERT_EQ(result.exit_code, 0) << result.err;
  const Lines out = SplitLines(result.out);
  ASSERT_GE(out.size(), 5u);
  EXPECT_EQ(Lines(out.end() - 5, out.end()),
            (Lines{"00:1a:7d:da:71:13, 5a020c, Phone", "00:80:25:1e:4b:02, 001f00, Data Logger",
                   "00:0b:ce:05:66:a1, 040680, Label Printer", "00:16:94:2b:0c:7e, 200404, Headset",
                   kClosedLine}));
}

TEST_F(TarvoModuleSimTest, SppLinkSendsAndReleases) {
  VeldaSim sim(VELDA_SIM_BINARY, {});
  ASSERT_FALSE(sim.device().empty());
  const auto result = RunProgram({TARVO_BINARY, "module", "--port", sim.device(), "spp",
                                  "00:1a:7d:da:71:13", "--send", "hello"});
  EXPECT_EQ(result.exit_code, 0) << result.err;
  const Lines out = SplitLines(result.out);
  EXPECT_NE(std::find(out.begin(), out.end(), "Incoming Data, LP:01 Data: hello"), out.end());
  const Lines requests = ActionRequests(sim.Stop());
  ASSERT_FALSE(requests.empty());
  EXPECT_EQ(requests.front().rfind("RX Request SDAP_CONNECT 13 71 DA 7D 1A 00", 0), 0u);
  EXPECT_NE(std::find(requests.begin(), requests.end(),
                      "RX Request SPP_SEND_DATA 01 05 00 68 65 6C 6C 6F"),
            requests.end());
  EXPECT_EQ(requests.back(), "RX Request SPP_RELEASE_LINK 01");
}

TEST_F(TarvoModuleSimTest, ProvisioningScriptSavesTheConfiguration) {
  const auto config = Path("rack.cfg");
  const auto log = Path("run.txt");
  const auto script = Path("provision.txt");
  std::ofstream(script) << "# rack 3\n"
                           "init\n"
                           "set-name \"Rack 3\"\n"
                           "set-pin 4711\n"
                           "class headset\n"
                           "service spp on\n"
                           "service dun-gw off\n"
                           "config save "
                        << config << "\n";
  VeldaSim sim(VELDA_SIM_BINARY, {"--quiet"});
  ASSERT_FALSE(sim.device().empty());
  const auto result =
      RunProgram({TARVO_BINARY, "module", "--port", sim.device(), "--log", log, "script", script});
  ASSERT_EQ(result.exit_code, 0) << result.err;
  EXPECT_EQ(result.err, "tarvo: Configuration successfully saved.\n");
  const auto shown = RunProgram({TARVO_BINARY, "module", "config", "show", config});
  ASSERT_EQ(shown.exit_code, 0) << shown.err;
  const auto json = nlohmann::json::parse(shown.out);
  EXPECT_EQ(json["local_name"], "Rack 3");
  EXPECT_EQ(json["pin"], "4711");
  EXPECT_EQ(json["class_of_device_choice"], 3);
  EXPECT_EQ(json["services"]["spp"], true);
  EXPECT_EQ(json["services"]["dun_gw"], false);
  std::ifstream in(log);
  const std::string text((std::istreambuf_iterator<char>(in)), {});
  EXPECT_NE(text.find("GAP_WRITE_LOCAL_NAME, Confirm"), std::string::npos);

  // The same file loads back into a module; a failing line stops the script with its number.
  std::ofstream(script) << "config load " << config << "\nset-name " << std::string(31, 'x')
                        << "\ninfo\n";
  const auto loaded =
      RunProgram({TARVO_BINARY, "module", "--port", sim.device(), "script", script});
  EXPECT_EQ(loaded.exit_code, 1);
  EXPECT_EQ(loaded.err,
            "tarvo: Configuration successfully loaded.\n"
            "tarvo: Maximum length of the name is 30bytes!\n"
            "tarvo: " +
                script + ":2: set-name " + std::string(31, 'x') + " failed\n");
  EXPECT_EQ(loaded.out.find("Name: "), std::string::npos);
}

}  // namespace
}  // namespace tarvo::cli
