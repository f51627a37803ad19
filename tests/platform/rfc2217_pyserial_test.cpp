// The server core against python3-serial's RFC 2217 client, an independent implementation of the
// client side: speed, bytes both ways (0xFF included), modem lines and a break. Skipped when the
// system Python has no serial module (scripts/setup installs python3-serial).
#include <unistd.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/com_port_option.h"
#include "platform/rfc2217_server.h"
#include "tests/platform/rfc2217_test_peer.h"
#include "tests/support/run_program.h"

namespace tarvo::platform {
namespace {

// The Debian package serves the system Python; another python3 earlier on PATH may not see it.
constexpr char kPython[] = "/usr/bin/python3";

TEST(Rfc2217PySerial, ClientSetsSpeedExchangesBytesAndSendsABreak) {
  if (::access(kPython, X_OK) != 0 ||
      tarvo::testing::RunProgram({kPython, "-c", "import serial.rfc2217"}).exit_code != 0) {
    GTEST_SKIP() << kPython << " has no serial module; scripts/setup installs python3-serial";
  }
  testing::RecordingPort port;
  Rfc2217Server server(port);
  port.on_data = [&](std::span<const uint8_t> bytes) { server.Send(bytes); };  // echo
  ASSERT_TRUE(server.Start());
  server.SendModemState(comport::kModemCts | comport::kModemDsr);

  const std::string script =
      std::string(TARVO_SOURCE_DIR) + "/tests/platform/rfc2217_pyserial_peer.py";
  const tarvo::testing::ProgramResult result =
      tarvo::testing::RunProgram({kPython, script, server.Url()}, "", 30'000);
  ASSERT_EQ(result.exit_code, 0) << result.out << result.err;
  EXPECT_NE(result.out.find("echo ok"), std::string::npos) << result.out;
  EXPECT_NE(result.out.find("cts True dsr True"), std::string::npos) << result.out;
  EXPECT_NE(result.out.find("after-break 7e"), std::string::npos) << result.out;

  std::vector<uint32_t> speeds;
  for (const LineSettings& s : port.WaitForSettings(1)) speeds.push_back(s.speed);
  EXPECT_NE(std::find(speeds.begin(), speeds.end(), 57600u), speeds.end());
  EXPECT_EQ(server.Settings().speed, 57600u);
  EXPECT_EQ(port.WaitForBreaks(2), (std::vector<bool>{true, false}));
}

}  // namespace
}  // namespace tarvo::platform
