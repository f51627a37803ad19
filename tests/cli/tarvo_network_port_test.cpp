// tarvo on network serial ports: `tarvo monitor` reaching velda-sim through ser2net (an
// independent server, serving velda-sim's pty) and through velda-sim's own --rfc2217 by a COM name,
// `tarvo module` on an rfc2217:// name, and the failures a user sees.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/cli/velda_sim_process.h"
#include "tests/support/run_program.h"
#include "tests/support/ser2net_server.h"

namespace tarvo::cli {
namespace {

using testing::RunProgram;
using testing::Ser2netServer;
using testing::VeldaSim;

// GAP_READ_LOCAL_BDA: a request the module confirms with its address.
constexpr char kRequest[] = "02 52 05 00 00 57 03\n";
constexpr char kRequestLine[] = "Tx(RAW):  02,52,05,00,00,57,03";
constexpr char kConfirmStart[] = "Rx(RAW):  02,43,05,";

// A ports file for the run of one test, named by TARVO_PORTS_FILE.
class PortsFile {
 public:
  explicit PortsFile(const std::string& lines)
      : path_(std::filesystem::temp_directory_path() /
              ("tarvo-network-" + std::to_string(::getpid()) + ".ini")) {
    std::ofstream(path_) << "[Ports]\n" << lines;
    ::setenv("TARVO_PORTS_FILE", path_.c_str(), 1);
  }
  ~PortsFile() {
    ::unsetenv("TARVO_PORTS_FILE");
    std::filesystem::remove(path_);
  }

 private:
  std::filesystem::path path_;
};

struct RouteRow {
  const char* name;
  bool through_ser2net;  // else velda-sim serves the port itself, reached by a COM name
};

class TarvoMonitorRoute : public ::testing::TestWithParam<RouteRow> {};

TEST_P(TarvoMonitorRoute, ARequestGetsItsConfirm) {
  const RouteRow& row = GetParam();
  if (row.through_ser2net && !Ser2netServer::Installed()) {
    GTEST_SKIP() << Ser2netServer::kBinary << " is not installed; scripts/setup installs ser2net";
  }
  VeldaSim sim(VELDA_SIM_BINARY, row.through_ser2net ? std::vector<std::string>{}
                                                     : std::vector<std::string>{"--rfc2217", "0"});
  ASSERT_FALSE(sim.device().empty());
  std::unique_ptr<Ser2netServer> ser2net;
  std::string port = "COM9";
  if (row.through_ser2net) {
    ser2net = std::make_unique<Ser2netServer>(sim.device());
    ASSERT_TRUE(ser2net->WaitListening(10'000)) << ser2net->Log();
    port = ser2net->url();
  }
  PortsFile ports("COM9=" + sim.device() + "\n");

  const auto result =
      RunProgram({TARVO_BINARY, "monitor", "--port", port, "--raw", "--wait", "1000"}, kRequest);
  const std::string trace = sim.Stop();
  ASSERT_EQ(result.exit_code, 0) << result.err << (ser2net ? ser2net->Log() : "");
  EXPECT_NE(result.out.find(kRequestLine), std::string::npos) << result.out;
  EXPECT_NE(result.out.find(kConfirmStart), std::string::npos) << result.out << trace;
  EXPECT_NE(trace.find("RX Request GAP_READ_LOCAL_BDA"), std::string::npos) << trace;
}

INSTANTIATE_TEST_SUITE_P(Routes, TarvoMonitorRoute,
                         ::testing::Values(RouteRow{"ser2net-serving-velda-sims-pty", true},
                                           RouteRow{"com-name-mapped-to-velda-sim-rfc2217", false}),
                         [](const ::testing::TestParamInfo<RouteRow>& row) {
                           std::string name = row.param.name;
                           for (char& c : name) {
                             if (c == '-') c = '_';
                           }
                           return name;
                         });

TEST(TarvoNetworkPort, ModuleCommandsRunOnANetworkPort) {
  VeldaSim sim(VELDA_SIM_BINARY, {"--rfc2217", "0", "--quiet"});
  ASSERT_FALSE(sim.device().empty());
  const auto result = RunProgram({TARVO_BINARY, "module", "--port", sim.device(), "info"});
  EXPECT_EQ(result.exit_code, 0) << result.err;
  EXPECT_NE(result.out, "");
}

TEST(TarvoNetworkPort, PortsShowsANetworkMappingWithoutConnecting) {
  PortsFile ports("COM9=rfc2217://rack1:7001\n");
  const auto result = RunProgram({TARVO_BINARY, "ports"});
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_NE(result.out.find("COM9   rfc2217://rack1:7001     network\n"), std::string::npos)
      << result.out;
}

TEST(TarvoNetworkPort, FailuresNameThePortAndTheReason) {
  struct Row {
    const char* name;
    const char* port;
    const char* err_part;
  };
  // Port 1 on loopback: nothing listens there, so connecting is refused at once.
  const Row rows[] = {
      {"refused", "rfc2217://127.0.0.1:1", "rfc2217://127.0.0.1:1: connection refused"},
      {"malformed", "rfc2217://rack1", "rfc2217://rack1: not a network port name"},
      {"com-name-to-refused", "COM9", "rfc2217://127.0.0.1:1: connection refused"},
  };
  PortsFile ports("COM9=rfc2217://127.0.0.1:1\n");
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const auto result = RunProgram({TARVO_BINARY, "monitor", "--port", row.port, "--raw"}, "");
    EXPECT_NE(result.exit_code, 0);
    EXPECT_NE(result.err.find("Cannot open UART"), std::string::npos) << result.err;
    EXPECT_NE(result.err.find(row.err_part), std::string::npos) << result.err;
  }
}

}  // namespace
}  // namespace tarvo::cli
