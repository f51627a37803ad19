// tarvo's tool commands against the simulated module on a pty: a patch download, a full EEPROM read
// and a file sent raw, each end to end through the UART threads, plus the failures the module can
// report.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "tests/cli/velda_sim_process.h"
#include "tests/support/run_program.h"
#include "tests/vezazodir/tools/patch_builder.h"

namespace tarvo::cli {
namespace {

using testing::RunProgram;
using testing::VeldaSim;

class TarvoToolsSimTest : public ::testing::Test {
 protected:
  TarvoToolsSimTest() {
    dir_ = std::filesystem::temp_directory_path() /
           ("tarvo-tools-sim-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir_);
  }
  ~TarvoToolsSimTest() override { std::filesystem::remove_all(dir_); }

  std::string WriteFile(const char* name, const std::vector<uint8_t>& bytes) {
    const auto path = (dir_ / name).string();
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    return path;
  }

  std::string PatchFile() {
    testing::TestPatch patch;
    patch.segments = {testing::TestSegment{1, 0x00201000, 0x00300000, testing::Code(700, 1)},
                      testing::TestSegment{0, 0x00202000, 0x00010400, testing::Code(0)},
                      testing::TestSegment{1, 0x00203000, 0x00300100, testing::Code(319, 9)}};
    return WriteFile("p.rpf", testing::BuildPatchFile(patch));
  }

  std::filesystem::path dir_;
};

TEST_F(TarvoToolsSimTest, PatchDownload) {
  const auto file = PatchFile();
  struct Row {
    const char* name;
    std::vector<std::string> sim_args;
    int exit_code;
    const char* err;
  };
  const Row rows[] = {
      {"downloaded", {}, 0, "TarvoVezazodir: The patch is down loaded!\n"},
      {"module-reports-crc-failure",
       {"--fault", "status WRITE_ROM_PATCH 0x85"},
       1,
       "TarvoVezazodir: The patch down load failed.\nPatch CRC check failed.\n"},
      {"module-silent",
       {"--fault", "silent WRITE_ROM_PATCH"},
       1,
       "TarvoVezazodir: The patch down load failed.\nTimeout detected.\n"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    VeldaSim sim(VELDA_SIM_BINARY, row.sim_args);
    ASSERT_FALSE(sim.device().empty());
    const auto result =
        RunProgram({TARVO_BINARY, "patch", "download", "--port", sim.device(), file});
    EXPECT_EQ(result.exit_code, row.exit_code);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, row.err);
  }
}

TEST_F(TarvoToolsSimTest, EepromRead) {
  VeldaSim sim(VELDA_SIM_BINARY, {"--quiet"});
  ASSERT_FALSE(sim.device().empty());
  const auto result = RunProgram({TARVO_BINARY, "eeprom", "--port", sim.device()});
  ASSERT_EQ(result.exit_code, 0) << result.err;
  EXPECT_EQ(result.err, "");
  std::istringstream lines(result.out);
  std::vector<std::string> dump;
  for (std::string line; std::getline(lines, line);) dump.push_back(line);
  ASSERT_EQ(dump.size(), 512u);
  const std::regex shape("[0-9A-F]{4}( [0-9A-F]{2}){8} -( [0-9A-F]{2}){8} .*");
  for (std::size_t i = 0; i < dump.size(); ++i) {
    char address[16];
    std::snprintf(address, sizeof address, "%04X", static_cast<unsigned>(i * 16));
    ASSERT_EQ(dump[i].substr(0, 4), address);
    ASSERT_TRUE(std::regex_match(dump[i], shape)) << dump[i];
  }
}

TEST_F(TarvoToolsSimTest, EepromFailures) {
  struct Row {
    const char* name;
    const char* fault;
    const char* err;
  };
  const Row rows[] = {
      {"status", "status READ_NVS 0x12", "TarvoVezazodir: Failed to read data from the EEPROM.\n"},
      {"no-answer", "silent READ_NVS", "tarvo: no answer from the module within 1000 ms\n"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    VeldaSim sim(VELDA_SIM_BINARY, {"--quiet", "--fault", row.fault});
    ASSERT_FALSE(sim.device().empty());
    const auto result = RunProgram({TARVO_BINARY, "eeprom", "--port", sim.device()});
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, row.err);
  }
}

TEST_F(TarvoToolsSimTest, SendFileReachesTheModuleWhole) {
  std::vector<uint8_t> bytes(100000);
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 131 + 7);
  const auto file = WriteFile("data.bin", bytes);
  VeldaSim sim(VELDA_SIM_BINARY, {"--quiet", "--sink"});
  ASSERT_FALSE(sim.device().empty());
  const auto result = RunProgram({TARVO_BINARY, "send-file", "--port", sim.device(), file});
  EXPECT_EQ(result.exit_code, 0) << result.err;
  EXPECT_TRUE(std::regex_match(result.out, std::regex("Overall transfer rate: [0-9]+ KByte/sec\n")))
      << result.out;
  // Whatever was queued has been written when tarvo ends; the module counted every byte.
  const auto output = sim.Stop();
  EXPECT_NE(output.find("sink: 100000 bytes"), std::string::npos) << output;
}

TEST_F(TarvoToolsSimTest, SendFileOfAnEmptyFileIsAnError) {
  const auto file = WriteFile("empty.bin", {});
  VeldaSim sim(VELDA_SIM_BINARY, {"--quiet", "--sink"});
  ASSERT_FALSE(sim.device().empty());
  const auto result = RunProgram({TARVO_BINARY, "send-file", "--port", sim.device(), file});
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_EQ(result.out, "Overall transfer rate: 0 KByte/sec\n");
  EXPECT_EQ(result.err.substr(0, 66),
            "Error: Error reading file - file might be used by another program\n");
}

}  // namespace
}  // namespace tarvo::cli
