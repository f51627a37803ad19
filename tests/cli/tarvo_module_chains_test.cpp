// The control panel's connection chains that only some modules take, run by tarvo module against
// velda-sim on a pty: a module without EEPROM, whose settings the panel mirrors and writes back
// after the restart, and the auto-baud connection of a module waiting in initialisation mode, with
// and without a patch to download on the way.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tests/cli/module_sim_support.h"
#include "tests/cli/velda_sim_process.h"
#include "tests/proto/patch_cuts.h"
#include "tests/support/run_program.h"
#include "tests/vezazodir/tools/patch_builder.h"

namespace tarvo::cli {
namespace {

using testing::ActionRequests;
using testing::Lines;
using testing::RequestTrace;
using testing::RunProgram;
using testing::SplitLines;
using testing::VeldaSim;
using TarvoModuleChainsTest = testing::ModuleSimTest;

std::size_t Count(const Lines& lines, const std::string& line) {
  return static_cast<std::size_t>(std::count(lines.begin(), lines.end(), line));
}

TEST_F(TarvoModuleChainsTest, WithoutEepromThePanelWritesItsMirrorAndFollowsSettingChanges) {
  VeldaSim sim(VELDA_SIM_BINARY, {"--no-eeprom"});
  ASSERT_FALSE(sim.device().empty());
  // The module's service records come first; the panel without EEPROM stores records 2 to 4 again
  // after every restart and enables four.
  ASSERT_EQ(RunProgram({TARVO_BINARY, "module", "--port", sim.device(), "init"}).exit_code, 0);

  const auto config = Path("mirror.cfg");
  const auto script = Path("rename.txt");
  std::ofstream(script) << "set-name \"Rack 9\"\nconfig save " << config << "\n";
  const auto result =
      RunProgram({TARVO_BINARY, "module", "--no-eeprom", "--port", sim.device(), "script", script});
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_EQ(result.err, "tarvo: Configuration successfully saved.\n");
  const Lines out = SplitLines(result.out);
  // The restart after connecting writes the panel's mirror back in three blocks.
  EXPECT_EQ(Count(out, "Write NVS Confirm, Status: 00"), 3u);
  const auto renamed = std::find(out.begin(), out.end(), "Write Local Name, 0x00");
  ASSERT_NE(renamed, out.end());
  ASSERT_NE(renamed + 1, out.end());
  EXPECT_EQ(*(renamed + 1), "Write NVS Indicator");

  Lines nvs_writes;
  for (const auto& line : ActionRequests(sim.Stop())) {
    if (line.rfind("RX Request WRITE_NVS", 0) == 0) nvs_writes.push_back(line.substr(0, 29));
  }
  EXPECT_EQ(nvs_writes, (Lines{"RX Request WRITE_NVS 1F 01 FF", "RX Request WRITE_NVS 1E 02 FF",
                               "RX Request WRITE_NVS 1D 03 29"}));

  // The module's report of the new name reached the mirror the configuration keeps: its length
  // and characters at NVS address 296.
  const auto shown = RunProgram({TARVO_BINARY, "module", "config", "show", config});
  ASSERT_EQ(shown.exit_code, 0) << shown.err;
  const std::string nvs = nlohmann::json::parse(shown.out)["nvs"];
  EXPECT_EQ(nvs.substr(3 * (296 - 287), 20), "06 52 61 63 6B 20 39");
}

TEST_F(TarvoModuleChainsTest, AutoBaudBringsTheModuleIntoBluetoothMode) {
  testing::TestPatch test_patch;
  test_patch.segments = {testing::TestSegment{1, 0x00201000, 0x00300000, testing::Code(500, 3)}};
  const auto patch_file = testing::BuildPatchFile(test_patch);
  const auto patch = WriteFile("p.rpf", patch_file);
  Lines patch_lines;
  Lines patch_requests;
  const auto packets = testing::CutLikePanel(patch_file);
  ASSERT_GE(packets.size(), 2u);
  for (std::size_t i = 0; i < packets.size(); ++i) {
    patch_lines.push_back(i + 1 < packets.size() ? "Write ROM Patch, 0x01"
                                                 : "Write ROM Patch, 0x00");
    patch_requests.push_back(RequestTrace("WRITE_ROM_PATCH", packets[i]));
  }

  struct Row {
    const char* name;
    std::vector<std::string> options;
    Lines patch_lines;
    Lines patch_requests;
  };
  const Row rows[] = {{"without-patch", {}, {}, {}},
                      {"with-patch", {"--patch", patch}, patch_lines, patch_requests}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    VeldaSim sim(VELDA_SIM_BINARY, {"--await-init"});
    ASSERT_FALSE(sim.device().empty());
    std::vector<std::string> argv = {TARVO_BINARY, "module", "--port", sim.device(), "--autobaud"};
    argv.insert(argv.end(), row.options.begin(), row.options.end());
    argv.push_back("info");
    const auto result = RunProgram(argv);
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_EQ(result.err, "");

    Lines lines = {"*** COM Port opened successfully ***",
                   "Await Initialization Mode",
                   "Change Local BDAddr, 0x00",
                   "Set Default Audio Config, 0x00",
                   "Write Operation Mode, 0x00",
                   "Set Event Filter, 0x00",
                   "Set Force Master Mode, 0x00",
                   "Change NVS UART Speed, 0x00"};
    lines.insert(lines.end(), row.patch_lines.begin(), row.patch_lines.end());
    // The chain reads neither name nor PIN; the address is the one it gave the module.
    for (const char* line : {"Enter BT Mode, Status: 0x00", "Name: ", "Address: 00:00:00:00:00:00",
                             "PIN: ", "Firmware: 0212", testing::kClosedLine}) {
      lines.push_back(line);
    }
    EXPECT_EQ(SplitLines(result.out), lines);

    Lines requests = {"RX Request SET_CLOCK_AND_BAUDRATE 40 5D C6 00 00 C2 01 00",
                      "RX Request CHANGE_LOCAL_BDADDRESS 00 00 00 00 00 00",
                      "RX Request SET_DEFAULT_AUDIO_CONFIG 02 00",
                      "RX Request WRITE_OPERATION_MODE 00",
                      "RX Request SET_EVENT_FILTER 00",
                      "RX Request FORCE_MASTER_ROLE 00",
                      "RX Request CHANGE_NVS_UART_SPEED 07"};
    requests.insert(requests.end(), row.patch_requests.begin(), row.patch_requests.end());
    requests.push_back("RX Request AWAIT_INITIALIZATION_EVENT/ENTER_BLUETOOTH_MODE");
    EXPECT_EQ(ActionRequests(sim.Stop()), requests);
  }
}

}  // namespace
}  // namespace tarvo::cli
