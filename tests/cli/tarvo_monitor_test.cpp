// tarvo monitor on a real pty pair, with the test playing the module on the other end.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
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

// The module's end of a pty pair, played by the test; Close() is the module going away.
class PtyModule {
 public:
  PtyModule() {
    platform::SerialStatus status;
    auto pair = platform::PtyPair::Create(&status);
    EXPECT_TRUE(pair) << status.message;
    path_ = pair->slave_path();
    EXPECT_TRUE(module_.Attach(pair->ReleaseMaster(), "module").ok());
    pty_.emplace(std::move(*pair));
  }
  const std::string& path() const { return path_; }
  platform::SerialDevice& device() { return module_; }
  std::vector<uint8_t> Reads(std::size_t count, uint32_t timeout_ms = 10000) {
    std::vector<uint8_t> bytes(count);
    bytes.resize(module_.Read(bytes.data(), count, {timeout_ms, timeout_ms}).bytes);
    return bytes;
  }
  void Close() { module_.Close(); }

 private:
  std::optional<platform::PtyPair> pty_;
  platform::SerialDevice module_;
  std::string path_;
};

TEST(TarvoMonitor, APeerThatGoesAwayClosesThePortAndFails) {
  PtyModule module;
  std::thread peer([&] {
    EXPECT_EQ(module.Reads(7).size(), 7u);
    module.Close();
  });
  const auto result = testing::RunProgram(
      {TARVO_BINARY, "monitor", "--port", module.path(), "--raw", "--wait", "20000"},
      "02 52 26 00 00 78 03\n");
  peer.join();
  EXPECT_EQ(result.exit_code, 1) << result.err;
  EXPECT_EQ(result.out, "Tx(RAW):  02,52,26,00,00,78,03\n");
  EXPECT_EQ(result.err.rfind("Transport error: UART closed: " + module.path() + ": ", 0), 0u)
      << result.err;
  EXPECT_EQ(result.err.find("UART closed", 20), std::string::npos) << "reported once";
}

TEST(TarvoMonitor, PacketsBeforeABadLineAreWrittenBeforeTheUsageError) {
  // Before, the usage error closed the port while the writer had not yet run, most of the time.
  for (int run = 0; run < 5; ++run) {
    PtyModule module;
    std::vector<uint8_t> received;
    std::thread peer([&] { received = module.Reads(14, 3000); });
    const auto result = testing::RunProgram(
        {TARVO_BINARY, "monitor", "--port", module.path(), "--raw"},
        "02 52 26 00 00 78 03\n02 52 26 00 00 78 03\nzz\n02 52 00 00 00 52 03\n");
    peer.join();
    EXPECT_EQ(result.exit_code, 2) << result.err;
    EXPECT_EQ(result.err, "tarvo: not hex pairs: \"zz\"\n");
    EXPECT_EQ(result.out, "Tx(RAW):  02,52,26,00,00,78,03\nTx(RAW):  02,52,26,00,00,78,03\n");
    EXPECT_EQ(received, (std::vector<uint8_t>{0x02, 0x52, 0x26, 0x00, 0x00, 0x78, 0x03, 0x02, 0x52,
                                              0x26, 0x00, 0x00, 0x78, 0x03}))
        << "run " << run;
  }
}

TEST(TarvoMonitor, APeerThatNeverReadsIsToldAsPacketsNotWritten) {
  PtyModule module;  // never reads: the line fills up and the writer waits for ever
  std::string input;
  const std::string packet = "02" + std::string(2 * 339, 'A') + "\n";
  for (int i = 0; i < 600; ++i) input += packet;
  const auto result = testing::RunProgram(
      {TARVO_BINARY, "monitor", "--port", module.path(), "--raw", "--wait", "0"}, input, 25000);
  EXPECT_EQ(result.exit_code, 1) << result.err;
  EXPECT_NE(result.err.find("Transport error: "), std::string::npos) << result.err;
  EXPECT_NE(result.err.find(" logged as sent were not written\n"), std::string::npos) << result.err;
}

TEST(TarvoMonitor, AnOverlongLineIsRefusedByItsStartAndLength) {
  PtyModule module;
  const std::string line(200000, 'A');
  const auto result = testing::RunProgram(
      {TARVO_BINARY, "monitor", "--port", module.path(), "--raw"}, line + "\n02 52\n");
  EXPECT_EQ(result.exit_code, 2);
  EXPECT_EQ(result.err, "tarvo: a line holds at most 65536 characters: \"" + std::string(40, 'A') +
                            "...\" (200000 characters)\n");
  EXPECT_EQ(result.out, "");
}

TEST(TarvoMonitor, ALogFileThatCannotBeWrittenFailsTheRun) {
  // The working folder's log file leads to a full disk.
  const auto folder =
      std::filesystem::temp_directory_path() / ("tarvo-monitor-log-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  std::filesystem::create_symlink("/dev/full", folder / "TarvoVezazodir.log");
  PtyModule module;
  std::thread peer([&] { module.Reads(7, 3000); });
  const auto result = testing::RunProgram(
      {"/bin/sh", "-c", "cd \"$0\" && exec \"$@\"", folder.string(), TARVO_BINARY, "monitor",
       "--port", module.path(), "--raw", "--log", "--wait", "0"},
      "02 52 26 00 00 78 03\n");
  peer.join();
  std::filesystem::remove_all(folder);
  EXPECT_EQ(result.exit_code, 1) << result.err;
  EXPECT_NE(result.err.find("Could not write to log file"), std::string::npos) << result.err;
}

TEST(TarvoSendFile, APeerKilledHalfwayEndsTheTransferAsFailed) {
  PtyModule module;
  const auto file = std::filesystem::temp_directory_path() /
                    ("tarvo-send-file-" + std::to_string(::getpid()) + ".bin");
  std::ofstream(file, std::ios::binary) << std::string(5 << 20, '\x55');
  std::thread peer([&] {
    module.Reads(64 * 1024);
    module.Close();
  });
  const auto result =
      testing::RunProgram({TARVO_BINARY, "send-file", "--port", module.path(), file.string()});
  peer.join();
  std::filesystem::remove(file);
  EXPECT_EQ(result.exit_code, 1) << result.err;
  EXPECT_NE(result.err.find("Transport error: UART closed: " + module.path() + ": "),
            std::string::npos)
      << result.err;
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
