// tarvo monitor on a real pty pair, with the test playing the module on the other end.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "platform/pty_pair.h"
#include "platform/serial_device.h"
#include "tests/support/run_program.h"

namespace tarvo::cli {
namespace {

TEST(TarvoMonitor, SendsStdinLinesAndPrintsRepliesOldestFirst) {
  platform::SerialStatus status;
  auto pty = platform::PtyPair::Create(&status);
  ASSERT_TRUE(pty) << status.message;
  platform::SerialDevice module;
  ASSERT_TRUE(module.Attach(pty->ReleaseMaster(), "module").ok());

  // The program reaches the pty through a COM name, as a user would.
  const auto ports = std::filesystem::temp_directory_path() /
                     ("tarvo-monitor-" + std::to_string(::getpid()) + ".ini");
  std::ofstream(ports) << "[Ports]\nCOM7=" << pty->slave_path() << "\n";
  ::setenv("TARVO_PORTS_FILE", ports.c_str(), 1);

  std::vector<uint8_t> received(14);
  std::thread answer([&] {
    received.resize(module.Read(received.data(), received.size(), {2000, 10000}).bytes);
    const std::vector<uint8_t> ready{0x02, 0x69, 0x25, 0x04, 0x00, 0x92, '0', '2', '1', '2', 0x03};
    module.Write(ready.data(), ready.size(), 2000);
  });
  const auto result =
      testing::RunProgram({TARVO_BINARY, "monitor", "--port", "COM7", "--raw", "--wait", "800"},
                          "02 52 26 00 00 78 03\n\n02522600007803\n");
  answer.join();
  ::unsetenv("TARVO_PORTS_FILE");
  std::filesystem::remove(ports);

  EXPECT_EQ(result.exit_code, 0) << result.err;
  EXPECT_EQ(result.out,
            "Tx(RAW):  02,52,26,00,00,78,03\n"
            "Tx(RAW):  02,52,26,00,00,78,03\n"
            "Rx(RAW):  02,69,25,04,00,92,30,32,31,32,03\n");
  EXPECT_EQ(received, (std::vector<uint8_t>{0x02, 0x52, 0x26, 0x00, 0x00, 0x78, 0x03, 0x02, 0x52,
                                            0x26, 0x00, 0x00, 0x78, 0x03}));
}

TEST(TarvoMonitor, BadHexOnStdinIsAUsageError) {
  auto pty = platform::PtyPair::Create();
  ASSERT_TRUE(pty);
  const auto result = testing::RunProgram(
      {TARVO_BINARY, "monitor", "--port", pty->slave_path(), "--raw"}, "02 5\n");
  EXPECT_EQ(result.exit_code, 2);
  EXPECT_NE(result.err.find("not hex pairs"), std::string::npos) << result.err;
}

TEST(TarvoMonitor, MissingPortIsReported) {
  const auto result = testing::RunProgram(
      {TARVO_BINARY, "monitor", "--port", "/dev/tarvo-no-such-port", "--raw"}, "");
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_NE(result.err.find("Transport error: Cannot open UART\n"), std::string::npos)
      << result.err;
  EXPECT_NE(result.err.find("/dev/tarvo-no-such-port"), std::string::npos) << result.err;
}

}  // namespace
}  // namespace tarvo::cli
