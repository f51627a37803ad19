// tarvo module's patch download and SPP file transfers against velda-sim on a pty: the packets the
// simulated module received, the files its remote devices recorded or sent compared byte for
// byte, the status lines, and the failures with their messages and exit codes.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/cli/module_sim_support.h"
#include "tests/cli/velda_sim_process.h"
#include "tests/proto/patch_cuts.h"
#include "tests/support/run_program.h"
#include "tests/vezazodir/tools/patch_builder.h"

namespace tarvo::cli {
namespace {

using testing::ActionRequests;
using testing::kClosedLine;
using testing::Lines;
using testing::RequestTrace;
using testing::RunLines;
using testing::RunProgram;
using testing::SplitLines;
using testing::VeldaSim;

constexpr const char* kRemote = "00:80:25:1e:4b:02";
const char* const kLinkUp = "SDAP Disconnect Status:00";
const Lines kLinkDown = {"Releasing SPP Link, Port:01, Status:00",
                         "SPP Link Released LP:01, Reason:16",
                         "ACL Terminated, Status:00, 00:80:25:1e:4b:02", kClosedLine};
const Lines kTransparent = {"*** Tranparent Mode successfully set, LP:01",
                            "*** Transparent Mode left, LP:01"};

/// 10000 bytes in which every value occurs, frame bytes (0x02, 0x03) and 0xFF among them. It does
/// not start like a request frame, which the simulator would take for the end of transparent mode.
std::vector<uint8_t> VariedBytes() {
  std::vector<uint8_t> bytes(10000);
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    bytes[i] = static_cast<uint8_t>(i * 37 + (i >> 8) + (i % 7 == 0 ? 0x02 : 0));
  }
  return bytes;
}

std::vector<uint8_t> PatchBytes(std::size_t code_bytes) {
  testing::TestPatch patch;
  patch.segments = {testing::TestSegment{1, 0x00201000, 0x00300000, testing::Code(code_bytes, 1)},
                    testing::TestSegment{0, 0x00202000, 0x00010400, testing::Code(0)},
                    testing::TestSegment{1, 0x00203000, 0x00300100, testing::Code(319, 9)}};
  return testing::BuildPatchFile(patch);
}

/// The lines after the link came up, up to the end of the run.
Lines AfterLinkUp(const Lines& out) {
  const auto up = std::find(out.begin(), out.end(), kLinkUp);
  return up == out.end() ? Lines{} : Lines(up + 1, out.end());
}

class TarvoModuleTransferTest : public testing::ModuleSimTest {
 protected:
  /// A scenario whose one remote device runs `behaviour` on its serial port service.
  std::string Scenario(const std::string& behaviour) {
    const auto path = Path("scenario.json");
    std::ofstream(path) << R"({"devices":[{"address":")" << kRemote
                        << R"(","name":"Remote","services":[{"uuid":"0x1101","channel":1,)"
                        << R"("name":"Serial Port","behaviour":)" << behaviour << "}]}]}";
    return path;
  }
};

TEST_F(TarvoModuleTransferTest, PatchNowDownloadsEveryPacketOfThePanelsCutting) {
  const auto file = PatchBytes(700);
  const auto packets = testing::CutLikePanel(file);
  ASSERT_GE(packets.size(), 3u);
  Lines lines(packets.size() - 1, "Write ROM Patch, 0x01");
  lines.push_back("Write ROM Patch, 0x00");
  Lines requests;
  for (const auto& packet : packets) requests.push_back(RequestTrace("WRITE_ROM_PATCH", packet));

  VeldaSim sim(VELDA_SIM_BINARY, {});
  ASSERT_FALSE(sim.device().empty());
  const auto result = RunProgram(
      {TARVO_BINARY, "module", "--port", sim.device(), "patch", WriteFile("p.rpf", file)});
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(SplitLines(result.out), RunLines(lines));
  EXPECT_EQ(ActionRequests(sim.Stop()), requests);
}

TEST_F(TarvoModuleTransferTest, FilesCrossTheLinkByteForByte) {
  struct Row {
    const char* name;
    std::vector<std::string> module_options;
    bool receive;
    std::vector<std::string> options;
    std::size_t packets;  // SPP_SEND_DATA requests of the file (none in transparent mode)
    std::size_t first_packet;
    Lines link_lines;  // between the link coming up and its release
  };
  const Row rows[] = {
      {"send", {}, false, {}, 31, 330, {}},
      // 100 packets 40 ms apart outlast the time-out, which counts from the last packet.
      {"send-100-outlasting-the-timeout",
       {"--timeout", "2000"},
       false,
       {"--packet-size", "100", "--delay", "40"},
       100,
       100,
       {}},
      {"send-transparent",
       {},
       false,
       {"--transparent", "--packet-size", "2000"},
       0,
       0,
       kTransparent},
      {"receive", {}, true, {"--seconds", "3"}, 0, 0, {}},
      {"receive-transparent", {}, true, {"--transparent", "--seconds", "3"}, 0, 0, kTransparent},
  };
  const auto bytes = VariedBytes();
  const auto file = WriteFile("data.bin", bytes);
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const auto other = Path(std::string(row.name) + ".bin");
    // The source waits until the receive window is surely open; the data take 5 ms a packet.
    const auto scenario =
        Scenario(row.receive ? R"({"type":"source","start_ms":1000,"file":")" + file + "\"}"
                             : R"({"type":"sink","file":")" + other + "\"}");
    VeldaSim sim(VELDA_SIM_BINARY, {"--scenario", scenario});
    ASSERT_FALSE(sim.device().empty());
    std::vector<std::string> argv = {TARVO_BINARY, "module", "--port", sim.device()};
    argv.insert(argv.end(), row.module_options.begin(), row.module_options.end());
    for (const std::string& word : {std::string("spp"), std::string(kRemote),
                                    std::string(row.receive ? "--receive-file" : "--send-file"),
                                    row.receive ? other : file}) {
      argv.push_back(word);
    }
    argv.insert(argv.end(), row.options.begin(), row.options.end());
    const auto result = RunProgram(argv);
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_EQ(result.err, "");
    Lines expected = row.link_lines;
    expected.insert(expected.end(), kLinkDown.begin(), kLinkDown.end());
    EXPECT_EQ(AfterLinkUp(SplitLines(result.out)), expected);
    const Lines requests = ActionRequests(sim.Stop());
    Lines data_requests;
    std::copy_if(requests.begin(), requests.end(), std::back_inserter(data_requests),
                 [](const std::string& line) { return line.find("SPP_SEND_DATA") != line.npos; });
    ASSERT_EQ(data_requests.size(), row.packets);
    if (row.packets != 0) {
      std::vector<uint8_t> first = {0x01, static_cast<uint8_t>(row.first_packet & 0xFF),
                                    static_cast<uint8_t>(row.first_packet >> 8)};
      first.insert(first.end(), bytes.begin(), bytes.begin() + 45);
      EXPECT_EQ(data_requests.front(), RequestTrace("SPP_SEND_DATA", first) + " ...");
    }
    EXPECT_TRUE(ReadFile(other) == bytes) << ReadFile(other).size() << " bytes arrived";
  }
}

TEST_F(TarvoModuleTransferTest, FailuresAreReportedWithTheirMessages) {
  struct Row {
    const char* name;
    std::string behaviour;  // the remote device's; empty: the default scenario
    std::vector<std::string> sim_args;
    std::vector<std::string> args;
    std::string err;
    std::string last_request;
  };
  const auto file = WriteFile("data.bin", VariedBytes());
  const auto patch = WriteFile("p.rpf", PatchBytes(700));
  const auto big_patch = WriteFile("big.rpf", PatchBytes(4000));
  proto::PanelPatchPackets cut;
  ASSERT_EQ(proto::CutPatchForPanel(ReadFile(big_patch), cut),
            proto::PanelPatchCut::kTooManyPackets);
  const std::string sink = R"({"type":"sink"})";
  const std::string source = R"({"type":"source","start_ms":1000,"file":")" + file + "\"}";
  const Row rows[] = {
      // Chosen before connecting: the port is never opened.
      {"patch-option-missing",
       "",
       {},
       {"--patch", Path("none.rpf"), "info"},
       "tarvo: Failed to open configuration file.\n",
       ""},
      {"patch-missing",
       "",
       {},
       {"patch", Path("none.rpf")},
       "tarvo: Failed to open configuration file.\n",
       ""},
      {"patch-of-11-packets",
       "",
       {},
       {"patch", big_patch},
       "tarvo: The patch file needs more than 10 packets and cannot be loaded.\n",
       ""},
      {"patch-refused",
       "",
       {"--fault", "status WRITE_ROM_PATCH 0x85"},
       {"patch", patch},
       "",
       RequestTrace("WRITE_ROM_PATCH", testing::CutLikePanel(ReadFile(patch)).front()) +
           " (fault: status 0x85)"},
      {"send-missing-file",
       sink,
       {},
       {"spp", kRemote, "--send-file", Path("none.bin")},
       "tarvo: Failed to open file.\n",
       "RX Request SPP_RELEASE_LINK 01"},
      {"send-packet-too-big",
       sink,
       {},
       {"spp", kRemote, "--send-file", file, "--packet-size", "331"},
       "SPP Send File: For Command Mode, please select a packetsize in the range of 1 to 330\n",
       "RX Request SPP_RELEASE_LINK 01"},
      {"send-transparent-packet-too-big",
       sink,
       {},
       {"spp", kRemote, "--send-file", file, "--transparent", "--packet-size", "5001"},
       "SPP Send File: For Transparent Mode, please select a packetsize in the range of 1 to "
       "5000\n",
       "RX Request SPP_RELEASE_LINK 01"},
      {"send-unanswered",
       sink,
       {"--fault", "silent SPP_SEND_DATA"},
       // Time enough for the connection on a busy machine; the unanswered packet then times out.
       {"--timeout", "2000", "spp", kRemote, "--send-file", file},
       "tarvo: No answer from the module.\n",
       "RX Request SPP_RELEASE_LINK 01"},
      {"receive-into-missing-folder",
       source,
       {},
       {"spp", kRemote, "--receive-file", Path("missing/r.bin"), "--seconds", "1"},
       "tarvo: Failed to open file.\n",
       "RX Request SPP_RELEASE_LINK 01"},
      {"receive-onto-full-disk",
       source,
       {},
       {"spp", kRemote, "--receive-file", "/dev/full", "--seconds", "2"},
       "Receive SPP File: Failed to write file /dev/full: No space left on device\n",
       "RX Request SPP_RELEASE_LINK 01"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    std::vector<std::string> sim_args = row.sim_args;
    if (!row.behaviour.empty()) {
      sim_args.push_back("--scenario");
      sim_args.push_back(Scenario(row.behaviour));
    }
    VeldaSim sim(VELDA_SIM_BINARY, sim_args);
    ASSERT_FALSE(sim.device().empty());
    std::vector<std::string> argv = {TARVO_BINARY, "module", "--port", sim.device()};
    argv.insert(argv.end(), row.args.begin(), row.args.end());
    const auto result = RunProgram(argv);
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_EQ(result.err, row.err);
    const Lines out = SplitLines(result.out);
    EXPECT_EQ(out.empty() ? std::string() : out.back(),
              row.args.front() == "--patch" ? "" : kClosedLine);
    const Lines requests = ActionRequests(sim.Stop());
    EXPECT_EQ(requests.empty() ? std::string() : requests.back(), row.last_request);
  }
}

}  // namespace
}  // namespace tarvo::cli
