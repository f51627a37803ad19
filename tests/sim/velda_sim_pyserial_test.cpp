// velda-sim --rfc2217 against python3-serial's RFC 2217 client, an independent implementation of
// the client side: the client sets a speed (it insists on the server's answer), sends a request,
// reads its confirm, sends a break and a second request. Skipped when the system Python has no
// serial module (scripts/setup installs python3-serial).
#include <unistd.h>

#include <string>

#include <gtest/gtest.h>

#include "tests/cli/velda_sim_process.h"
#include "tests/support/run_program.h"

namespace tarvo::sim {
namespace {

// The Debian package serves the system Python; another python3 earlier on PATH may not see it.
constexpr char kPython[] = "/usr/bin/python3";

TEST(VeldaSimPySerial, ARequestItsConfirmAndABreakCrossTheNetworkPort) {
  if (::access(kPython, X_OK) != 0 ||
      tarvo::testing::RunProgram({kPython, "-c", "import serial.rfc2217"}).exit_code != 0) {
    GTEST_SKIP() << kPython << " has no serial module; scripts/setup installs python3-serial";
  }
  tarvo::testing::VeldaSim sim(VELDA_SIM_PATH, {"--rfc2217", "0"});
  ASSERT_EQ(sim.device().rfind("rfc2217://127.0.0.1:", 0), 0u) << sim.device();

  const std::string script =
      std::string(TARVO_SOURCE_DIR) + "/tests/sim/velda_sim_pyserial_peer.py";
  const tarvo::testing::ProgramResult result =
      tarvo::testing::RunProgram({kPython, script, sim.device()}, "", 30'000);
  const std::string trace = sim.Stop();
  ASSERT_EQ(result.exit_code, 0) << result.out << result.err << trace;
  // Status 0, then the scenario's address 00:11:22:33:44:55 low byte first.
  EXPECT_NE(result.out.find("confirm 00554433221100"), std::string::npos) << result.out << trace;
  EXPECT_NE(result.out.find("after-break 00554433221100"), std::string::npos) << result.out;

  const auto first = trace.find("RX Request GAP_READ_LOCAL_BDA");
  const auto host_break = trace.find("RX break", first);
  const auto second = trace.find("RX Request GAP_READ_LOCAL_BDA", host_break);
  EXPECT_NE(first, std::string::npos) << trace;
  EXPECT_NE(host_break, std::string::npos) << trace;
  EXPECT_NE(second, std::string::npos) << trace;
}

}  // namespace
}  // namespace tarvo::sim
