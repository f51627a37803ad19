// Rfc2217Line against ser2net, an independent server: ser2net serves one end of a pty pair with
// the COM port option on a loopback port; the test reads and writes the other end as a plain pty
// user. Skipped when ser2net is not installed (scripts/setup installs it).
#include <unistd.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/rfc2217_line.h"
#include "platform/serial_device.h"
#include "platform/termios2_speed.h"
#include "tests/platform/serial_test_support.h"
#include "tests/support/ser2net_server.h"

namespace tarvo::platform {
namespace {

using testing::ReadAll;

using Bytes = std::vector<uint8_t>;

class Ser2netTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!tarvo::testing::Ser2netServer::Installed()) {
      GTEST_SKIP() << tarvo::testing::Ser2netServer::kBinary
                   << " is not installed; scripts/setup installs the ser2net package";
    }
    server_ = std::make_unique<tarvo::testing::Ser2netServer>(pair_.slave_path());
    ASSERT_TRUE(server_->started());
    master_fd_ = pair_.master_fd();
    ASSERT_TRUE(pty_.Attach(pair_.ReleaseMaster(), "pty master"));

    // ser2net listens a moment after it starts: try for up to ten seconds.
    SerialStatus status;
    for (int attempt = 0; attempt < 100; ++attempt) {
      status = line_.Open(server_->url());
      if (status || status.error != ECONNREFUSED || !server_->Running()) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    ASSERT_TRUE(status) << status.message << "\nser2net said:\n" << server_->Log();
  }

  void TearDown() override {
    line_.Close();
    server_.reset();
  }

  PtyPair pair_ = testing::MakePtyPair();
  SerialDevice pty_;
  int master_fd_ = -1;
  std::unique_ptr<tarvo::testing::Ser2netServer> server_;
  Rfc2217Line line_;
};

TEST_F(Ser2netTest, BytesCrossByteForByteBothWaysIncludingFf) {
  Bytes bytes;
  for (int i = 0; i < 8 * 256; ++i) bytes.push_back(static_cast<uint8_t>(i * 7));
  bytes.insert(bytes.end(), 300, 0xFF);

  const TransferResult sent = line_.Write(bytes.data(), bytes.size());
  ASSERT_TRUE(sent.status) << sent.status.message;
  EXPECT_EQ(ReadAll(pty_, bytes.size()), bytes) << server_->Log();

  const TransferResult back = pty_.Write(bytes.data(), bytes.size());
  ASSERT_EQ(back.bytes, bytes.size());
  EXPECT_EQ(ReadAll(line_, bytes.size()), bytes) << server_->Log();
}

TEST_F(Ser2netTest, SpeedReachesThePty) {
  for (const uint32_t speed : {9600u, 57600u, 230400u}) {
    LineSettings settings;
    settings.speed = speed;
    const SerialStatus status = line_.Configure(settings);
    EXPECT_TRUE(status) << status.message;
    EXPECT_EQ(line_.ActualSpeed(), speed);
    uint32_t pty_speed = 0;
    // A pty master reads the settings of its slave, which ser2net holds.
    ASSERT_EQ(GetTermios2Speed(master_fd_, &pty_speed), 0);
    EXPECT_EQ(pty_speed, speed);
  }
}

TEST_F(Ser2netTest, PurgeDropsWaitingInputAndTheLineCarriesOn) {
  const Bytes old = {0x10, 0x11, 0x12};
  ASSERT_EQ(pty_.Write(old.data(), old.size()).bytes, old.size());
  for (int i = 0; i < 1000 && line_.BytesWaiting() != old.size(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ASSERT_EQ(line_.BytesWaiting(), old.size());
  line_.Purge(true, true);
  EXPECT_EQ(line_.BytesWaiting(), 0u);

  const Bytes fresh = {0x20, 0xFF, 0x21};
  ASSERT_EQ(pty_.Write(fresh.data(), fresh.size()).bytes, fresh.size());
  EXPECT_EQ(ReadAll(line_, fresh.size()), fresh);
  ASSERT_EQ(line_.Write(fresh.data(), fresh.size()).bytes, fresh.size());
  EXPECT_EQ(ReadAll(pty_, fresh.size()), fresh);
}

}  // namespace
}  // namespace tarvo::platform
