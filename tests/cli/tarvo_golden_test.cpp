// tarvo as users call it: arguments and stdin in, exact text and exit code out.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "tests/support/run_program.h"

namespace tarvo::cli {
namespace {

using testing::RunProgram;

struct Golden {
  std::string name;
  std::vector<std::string> args;
  std::string input;
  int exit_code;
  std::string out;  // "*": not checked
  std::string err;  // "*": not checked
};

void PrintTo(const Golden& g, std::ostream* os) {
  *os << g.name;
}

class TarvoGolden : public ::testing::TestWithParam<Golden> {};

TEST_P(TarvoGolden, ExactOutput) {
  std::vector<std::string> argv{TARVO_BINARY};
  for (const auto& a : GetParam().args) argv.push_back(a);
  const auto result = RunProgram(argv, GetParam().input);
  EXPECT_EQ(result.exit_code, GetParam().exit_code) << result.err;
  if (GetParam().out != "*") {
    EXPECT_EQ(result.out, GetParam().out);
  }
  if (GetParam().err != "*") {
    EXPECT_EQ(result.err, GetParam().err);
  }
}

const std::string kDefs = CLI_TEST_DEFS;
const std::string kStream = std::string("AB\x02\x43\x00\x01\x00\x44\x00\x03", 10) +
                            std::string(
                                "\x02\x69\x25\x04\x00\x92"
                                "0212\x03",
                                11) +
                            "\x02\x52";

INSTANTIATE_TEST_SUITE_P(
    Decode, TarvoGolden,
    ::testing::Values(Golden{"stream-raw",
                             {"decode", "--raw", "-"},
                             kStream,
                             0,
                             "Rx(RAW):  41,42\nRx(RAW):  02,43,00,01,00,44,00,03\n"
                             "Rx(RAW):  02,69,25,04,00,92,30,32,31,32,03\nRx(RAW):  02,52\n",
                             ""},
                      Golden{"stream-interpreted",
                             {"decode", "--defs", kDefs, "-"},
                             kStream,
                             0,
                             "Rx(RAW):  41,42\nRx: Event: GAP_INQUIRY, Status: 00\n"
                             "Rx: Event: VELDA_READY, Version: 0212\nRx(RAW):  02,52\n",
                             ""},
                      Golden{"packet-received-unknown-is-raw",
                             {"decode", "--defs", kDefs, "--packet", "02 43 05 00 00 48 03"},
                             "",
                             0,
                             "Rx(RAW):  02,43,05,00,00,48,03\n",
                             ""},
                      Golden{"packet-sent",
                             {"decode", "--defs", kDefs, "--sent", "--packet", "0252260000 7803"},
                             "",
                             0,
                             "Tx: Cmd: RESET\n",
                             ""},
                      Golden{"packet-sent-raw",
                             {"decode", "--raw", "--sent", "--packet", "41"},
                             "",
                             0,
                             "Tx(RAW):  41\n",
                             ""},
                      Golden{"packet-too-short-is-raw",
                             {"decode", "--defs", kDefs, "--packet", "02 43"},
                             "",
                             0,
                             "Rx(RAW):  02,43\n",
                             ""},
                      Golden{
                          "packet-bad-hex", {"decode", "--raw", "--packet", "0 2"}, "", 2, "", "*"},
                      Golden{"defs-folder-missing",
                             {"decode", "--defs", "/nonexistent", "-"},
                             "",
                             1,
                             "",
                             "Error: Could not read Event definition file: Event.def\n"},
                      Golden{"folder-is-not-a-capture",
                             {"decode", "--raw", "/"},
                             "",
                             1,
                             "",
                             "tarvo decode: cannot read /: Is a directory\n"},
                      Golden{"stdin-by-name-is-read-like-dash",
                             {"decode", "--raw", "/dev/stdin"},
                             kStream,
                             0,
                             "Rx(RAW):  41,42\nRx(RAW):  02,43,00,01,00,44,00,03\n"
                             "Rx(RAW):  02,69,25,04,00,92,30,32,31,32,03\nRx(RAW):  02,52\n",
                             ""},
                      Golden{"no-subcommand", {}, "", 2, "", "*"},
                      Golden{"help", {"decode", "--help"}, "", 0, "*", "*"}),
    [](const auto& row) {
      std::string name = row.param.name;
      for (char& ch : name) {
        if (ch == '-') ch = '_';
      }
      return name;
    });

TEST(TarvoDefs, ListsEventSet) {
  const auto result =
      RunProgram({TARVO_BINARY, "defs", "list", "--event", "--defs", CLI_TEST_DEFS});
  EXPECT_EQ(result.exit_code, 0) << result.err;
  EXPECT_EQ(result.out,
            "GAP_INQUIRY - Opcode 0x00 CFM\n"
            "    ->Status - size(0x01)\n"
            "VELDA_READY - Opcode 0x25 IND\n"
            "    ->Version - size(0x04)  Show as text\n");
}

TEST(TarvoDecode, ReadsANamedPipe) {
  const auto fifo = std::filesystem::temp_directory_path() /
                    ("tarvo-decode-" + std::to_string(::getpid()) + ".fifo");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  std::thread writer([&] { std::ofstream(fifo, std::ios::binary) << kStream; });
  const auto result = RunProgram({TARVO_BINARY, "decode", "--raw", fifo.string()});
  writer.join();
  std::filesystem::remove(fifo);
  EXPECT_EQ(result.exit_code, 0) << result.err;
  EXPECT_EQ(result.out,
            "Rx(RAW):  41,42\nRx(RAW):  02,43,00,01,00,44,00,03\n"
            "Rx(RAW):  02,69,25,04,00,92,30,32,31,32,03\nRx(RAW):  02,52\n");
}

TEST(TarvoDefs, ABrokenDefinitionFileFailsTheListing) {
  const auto folder =
      std::filesystem::temp_directory_path() / ("tarvo-defs-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  std::ofstream(folder / "Event.def") << "#\n69,25,\"VELDA_READY\"\n#\nnot a header\n";
  const auto result = RunProgram({TARVO_BINARY, "defs", "list", "--event", "--defs", folder});
  std::filesystem::remove_all(folder);
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_EQ(result.err, "Error: Error in Event.def, line: 4\n");
  EXPECT_EQ(result.out, "VELDA_READY - Opcode 0x25 IND\n");
}

TEST(TarvoPorts, ShowsMappedAndDefaultDevices) {
  const auto file = std::filesystem::temp_directory_path() /
                    ("tarvo-ports-" + std::to_string(::getpid()) + ".ini");
  std::ofstream(file) << "[Ports]\nCOM3=/dev/null\n";
  ::setenv("TARVO_PORTS_FILE", file.c_str(), 1);
  const auto result = RunProgram({TARVO_BINARY, "ports"});
  ::unsetenv("TARVO_PORTS_FILE");
  std::filesystem::remove(file);
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_NE(result.out.find("COM3   /dev/null                present\n"), std::string::npos)
      << result.out;
  EXPECT_NE(result.out.find("COM20  /dev/ttyS19"), std::string::npos) << result.out;
}

}  // namespace
}  // namespace tarvo::cli
