// SerialLine::ReadinessHandle on the real ends: a pty opened as a device, and the RFC 2217 client
// against the server core over loopback. The handle must poll readable exactly while the line has
// something for the caller (bytes, a break to count, a loss to report), or an idle caller that
// sleeps on it would miss input or spin.
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/memory_line.h"
#include "platform/pty_pair.h"
#include "platform/rfc2217_line.h"
#include "platform/rfc2217_server.h"
#include "platform/serial_device.h"
#include "tests/platform/rfc2217_test_peer.h"
#include "tests/platform/serial_test_support.h"

namespace tarvo::platform {
namespace {

using Bytes = std::vector<uint8_t>;

// Whether `fd` polls readable (or hung up) within `timeout_ms`; 0 asks about this instant.
bool Readable(int fd, int timeout_ms) {
  pollfd entry{fd, POLLIN, 0};
  return ::poll(&entry, 1, timeout_ms) == 1 && (entry.revents & (POLLIN | POLLHUP | POLLERR)) != 0;
}

// Long enough for anything that arrives at all; only a broken handle ever waits it out.
constexpr int kArrives = 10'000;

std::size_t Drain(SerialLine& line) {
  Bytes buffer(256);
  return line.Read(buffer.data(), *line.BytesWaiting(), ReadTimeouts{0, 0}).bytes;
}

TEST(PtyReadinessHandle, IsTheDeviceAndFollowsWhatWaits) {
  PtyPair pair = testing::MakePtyPair();
  SerialDevice device;
  ASSERT_TRUE(device.Open(pair.slave_path()));
  const int handle = device.ReadinessHandle();
  ASSERT_GE(handle, 0);
  EXPECT_FALSE(Readable(handle, 0)) << "nothing was sent";

  const Bytes frame = {0x02, 0x52, 0x00, 0x01};
  ASSERT_EQ(::write(pair.master_fd(), frame.data(), frame.size()),
            static_cast<ssize_t>(frame.size()));
  ASSERT_TRUE(Readable(handle, kArrives));
  EXPECT_EQ(Drain(device), frame.size());
  EXPECT_FALSE(Readable(handle, 0)) << "everything was read";

  device.Close();
  EXPECT_EQ(device.ReadinessHandle(), -1);
}

TEST(PtyReadinessHandle, AGoneOtherSideWakesTheCallerWithNothingToRead) {
  // What an idle panel sees when the simulator on the other end quits: the handle stays readable
  // with nothing waiting, so the caller must not rely on it from then on.
  PtyPair pair = testing::MakePtyPair();
  SerialDevice device;
  ASSERT_TRUE(device.Open(pair.slave_path()));
  pair = testing::MakePtyPair();  // closes the first pair's master
  ASSERT_TRUE(Readable(device.ReadinessHandle(), kArrives));
  EXPECT_EQ(device.BytesWaiting().value_or(0), 0u);
  EXPECT_TRUE(Readable(device.ReadinessHandle(), 0));
}

TEST(MemoryLineReadinessHandle, HasNone) {
  MemoryLine line;
  EXPECT_EQ(line.host().ReadinessHandle(), -1);
}

class Rfc2217ReadinessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(server.Start()) << "cannot listen on loopback";
    const SerialStatus status = line.Open(server.Url());
    ASSERT_TRUE(status) << status.message;
    ASSERT_TRUE(server.WaitForClient(10'000));
    handle = line.ReadinessHandle();
    ASSERT_GE(handle, 0);
  }

  testing::RecordingPort port;
  Rfc2217Server server{port};
  Rfc2217Line line;
  int handle = -1;
};

TEST_F(Rfc2217ReadinessTest, TheServersControlTrafficAloneLeavesItQuiet) {
  // Open agreed on the options and the server answered a speed query; a configure round trip and
  // a line-state report carry no bytes for the caller either.
  ASSERT_TRUE(line.Configure(LineSettings{}));
  ASSERT_TRUE(server.SendLineState(0));
  ASSERT_TRUE(server.Send(Bytes{0x55}));  // ordered after the report
  ASSERT_TRUE(Readable(handle, kArrives));
  EXPECT_EQ(Drain(line), 1u);
  EXPECT_FALSE(Readable(handle, 0));
}

TEST_F(Rfc2217ReadinessTest, BytesRaiseItAndReadingThemLowersIt) {
  EXPECT_FALSE(Readable(handle, 0));
  ASSERT_TRUE(server.Send(Bytes{0x01, 0xFF, 0x02}));
  ASSERT_TRUE(Readable(handle, kArrives));
  std::size_t got = 0;
  // The three bytes may come in more than one piece; each piece keeps the handle raised.
  for (int i = 0; i < 100 && got < 3; ++i) {
    if (Readable(handle, kArrives)) got += Drain(line);
  }
  EXPECT_EQ(got, 3u);
  EXPECT_FALSE(Readable(handle, 0));
}

TEST_F(Rfc2217ReadinessTest, ABreakAloneRaisesItUntilAQueryCountsIt) {
  ASSERT_TRUE(server.SendBreak());
  ASSERT_TRUE(Readable(handle, kArrives));
  EXPECT_EQ(line.BytesWaiting(), 0u);
  EXPECT_EQ(line.Counters()->breaks, 1u);
  EXPECT_FALSE(Readable(handle, 0));
}

TEST_F(Rfc2217ReadinessTest, PurgedInputLowersIt) {
  ASSERT_TRUE(server.Send(Bytes{0x10, 0x11}));
  ASSERT_TRUE(Readable(handle, kArrives));
  line.Purge(true, false);
  EXPECT_FALSE(Readable(handle, 0));
}

TEST_F(Rfc2217ReadinessTest, ALostConnectionRaisesItAndClosingRemovesIt) {
  server.Stop();
  ASSERT_TRUE(Readable(handle, kArrives));
  EXPECT_EQ(line.BytesWaiting(), std::nullopt);
  line.Close();
  EXPECT_EQ(line.ReadinessHandle(), -1);
}

}  // namespace
}  // namespace tarvo::platform
