// SerialDevice against failures that a pty never produces, injected through the SysCalls seam.
// Underneath, a real pty still carries the bytes.
#include <sys/ioctl.h>
#include <unistd.h>

#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/pty_pair.h"
#include "platform/serial_device.h"
#include "tests/platform/fake_sys_calls.h"
#include "tests/platform/serial_test_support.h"

namespace tarvo::platform {
namespace {

using testing::FakeSysCalls;
using ::testing::HasSubstr;
using ::testing::StartsWith;

class SeamTest : public ::testing::Test {
 protected:
  SerialStatus Open() { return device.Open(pair.slave_path()); }

  PtyPair pair = testing::MakePtyPair();
  FakeSysCalls sys;
  SerialDevice device{sys};
};

struct OpenFailureRow {
  const char* name;
  const char* call;
  int error;
  int reported_error;
  const char* reason;
};

const OpenFailureRow kOpenFailures[] = {
    {"no-device", "open", ENOENT, ENOENT, ": no such device"},
    {"no-permission", "open", EACCES, EACCES,
     ": permission denied; add your user to the dialout group "
     "(sudo usermod -a -G dialout $USER) and log in again"},
    {"exclusive-elsewhere", "open", EBUSY, EBUSY, ": busy, in use by another program"},
    {"flocked-elsewhere", "flock", EWOULDBLOCK, EBUSY, ": busy, in use by another program"},
    {"not-a-tty", "tcgetattr", ENOTTY, ENOTTY, ": not a serial device"},
};

class OpenFailureTest : public SeamTest, public ::testing::WithParamInterface<OpenFailureRow> {};

TEST_P(OpenFailureTest, NamesTheDeviceAndTheReason) {
  const OpenFailureRow& row = GetParam();
  sys.hide_processes = true;  // else the pair's own keep-alive descriptor is found as the holder
  sys.Fail(row.call, row.error);
  const SerialStatus status = Open();
  EXPECT_EQ(status.error, row.reported_error);
  EXPECT_EQ(status.message, pair.slave_path() + row.reason);
  EXPECT_FALSE(device.IsOpen());
  // Nothing is left behind: the port opens once the failure is gone.
  const SerialStatus again = Open();
  EXPECT_TRUE(again) << again.message;
}

INSTANTIATE_TEST_SUITE_P(Rows, OpenFailureTest, ::testing::ValuesIn(kOpenFailures),
                         testing::RowName());

TEST_F(SeamTest, WithoutALockFolderTheHolderIsFoundByItsFlock) {
  sys.DenyPath("/run/lock", EACCES);
  sys.DenyPath("/var/lock", EACCES);
  ASSERT_TRUE(Open()) << "no lock folder is no reason to fail";
  SerialDevice second(sys);
  const SerialStatus status = second.Open(pair.slave_path());
  EXPECT_EQ(status.error, EBUSY);
  // The pair's own keep-alive descriptor is open on the slave too, in this same process; either
  // way the process named is this one.
  EXPECT_THAT(status.message, HasSubstr("(pid " + std::to_string(::getpid()) + ")"));
}

struct SpeedRow {
  const char* name;
  uint32_t requested;
  uint32_t driver;
  bool taken;
};

const SpeedRow kSpeeds[] = {
    {"exact", 921600, 921600, true},
    {"within-two-percent", 115200, 115107, true},
    {"rounded-down-by-the-driver", 250000, 230400, false},
    {"far-off", 3000000, 115200, false},
};

class SpeedTest : public SeamTest, public ::testing::WithParamInterface<SpeedRow> {};

TEST_P(SpeedTest, ANotTakenSpeedIsReportedAndThePortStaysUsable) {
  const SpeedRow& row = GetParam();
  ASSERT_TRUE(Open());
  sys.driver_speed = row.driver;
  LineSettings settings;
  settings.speed = row.requested;
  const SerialStatus status = device.Configure(settings);
  EXPECT_EQ(device.ActualSpeed(), row.driver);
  if (row.taken) {
    EXPECT_TRUE(status) << status.message;
  } else {
    EXPECT_EQ(status.error, ERANGE);
    EXPECT_EQ(status.message, pair.slave_path() + ": speed " + std::to_string(row.requested) +
                                  " not supported by the driver; the line runs at " +
                                  std::to_string(row.driver) + " bits per second");
  }
  EXPECT_TRUE(device.IsOpen());
  const uint8_t byte = 0x5A;
  EXPECT_EQ(device.Write(&byte, 1).bytes, 1u);
}

INSTANTIATE_TEST_SUITE_P(Rows, SpeedTest, ::testing::ValuesIn(kSpeeds), testing::RowName());

TEST_F(SeamTest, ParityEnableReachesTheDriver) {
  // The pty drops PARENB, so this is checked on what Configure hands to tcsetattr.
  ASSERT_TRUE(Open());
  for (const Parity parity :
       {Parity::kNone, Parity::kOdd, Parity::kEven, Parity::kMark, Parity::kSpace}) {
    SCOPED_TRACE(static_cast<int>(parity));
    LineSettings settings;
    settings.parity = parity;
    ASSERT_TRUE(device.Configure(settings));
    ASSERT_FALSE(sys.applied.empty());
    EXPECT_EQ((sys.applied.back().c_cflag & PARENB) != 0, parity != Parity::kNone);
  }
}

TEST_F(SeamTest, ModemLinesOfAUartFollowTheSettings) {
  sys.modem_lines = true;
  ASSERT_TRUE(Open());
  LineSettings settings;
  settings.dtr = true;
  settings.rts = false;
  ASSERT_TRUE(device.Configure(settings));
  EXPECT_EQ(sys.modem_bits & (TIOCM_DTR | TIOCM_RTS), TIOCM_DTR);

  EXPECT_EQ(device.SetRts(true), Support::kDone);
  EXPECT_EQ(device.SetDtr(false), Support::kDone);
  EXPECT_EQ(sys.modem_bits & (TIOCM_DTR | TIOCM_RTS), TIOCM_RTS);
  EXPECT_EQ(device.SetBreak(true), Support::kDone);
  EXPECT_TRUE(sys.break_on);
  EXPECT_EQ(device.SetBreak(false), Support::kDone);
  EXPECT_FALSE(sys.break_on);

  // In handshake mode the driver owns RTS: Configure leaves it alone.
  settings.rts_handshake = true;
  const int before = sys.CallCount("ioctl:" + std::to_string(TIOCMBIC)) +
                     sys.CallCount("ioctl:" + std::to_string(TIOCMBIS));
  ASSERT_TRUE(device.Configure(settings));
  EXPECT_EQ(sys.CallCount("ioctl:" + std::to_string(TIOCMBIC)) +
                sys.CallCount("ioctl:" + std::to_string(TIOCMBIS)),
            before + 1)
      << "only DTR";
}

TEST_F(SeamTest, RtsAndBreakRefusedByTheDriverAreNotSupported) {
  sys.modem_lines = true;
  sys.FailIoctl(TIOCMBIS, ENOTTY);
  sys.FailIoctl(TIOCMBIC, ENOTTY);
  sys.FailIoctl(TIOCSBRK, ENOTTY);
  sys.FailIoctl(TIOCCBRK, EINVAL);
  ASSERT_TRUE(Open());
  EXPECT_TRUE(device.Configure({})) << "modem lines never fail the settings";
  EXPECT_EQ(device.SetRts(true), Support::kNotSupported);
  EXPECT_EQ(device.SetRts(false), Support::kNotSupported);
  EXPECT_EQ(device.SetBreak(true), Support::kNotSupported);
  EXPECT_EQ(device.SetBreak(false), Support::kNotSupported);
  EXPECT_TRUE(device.IsOpen());
}

TEST_F(SeamTest, CountersOfAUartAreReported) {
  serial_icounter_struct counts{};
  counts.brk = 2;
  counts.frame = 3;
  counts.parity = 4;
  counts.overrun = 5;
  counts.buf_overrun = 6;
  sys.counters = counts;
  ASSERT_TRUE(Open());
  const std::optional<LineCounters> counters = device.Counters();
  ASSERT_TRUE(counters.has_value());
  EXPECT_EQ(counters->breaks, 2u);
  EXPECT_EQ(counters->framing_errors, 3u);
  EXPECT_EQ(counters->parity_errors, 4u);
  EXPECT_EQ(counters->overruns, 11u);
}

TEST_F(SeamTest, InterruptedCallsAreRetried) {
  sys.Fail("flock", EINTR);
  sys.Fail("tcsetattr", EINTR);
  ASSERT_TRUE(Open());
  sys.Fail("write", EINTR, 2);
  const std::vector<uint8_t> out = {1, 2, 3};
  const TransferResult written = device.Write(out.data(), out.size());
  EXPECT_TRUE(written.status) << written.status.message;
  EXPECT_EQ(written.bytes, 3u);

  sys.Fail("read", EINTR);
  sys.Fail("poll", EINTR, 3);
  std::thread module([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const uint8_t in[] = {7, 8, 9, 10};
    EXPECT_EQ(::write(pair.master_fd(), in, sizeof in), 4);
  });
  uint8_t got[4] = {};
  const TransferResult read = device.Read(got, sizeof got, {100, 5000});
  module.join();
  EXPECT_TRUE(read.status) << read.status.message;
  EXPECT_EQ(read.bytes, 4u);
  EXPECT_EQ(got[3], 10);
  EXPECT_GE(sys.CallCount("poll"), 3);
}

TEST_F(SeamTest, AReadErrorEndsTheReadWithTheBytesSoFar) {
  ASSERT_TRUE(Open());
  sys.Fail("read", EIO);
  uint8_t byte = 0;
  const TransferResult result = device.Read(&byte, 1, {100, 1000});
  EXPECT_EQ(result.bytes, 0u);
  EXPECT_EQ(result.status.error, EIO);
  EXPECT_THAT(result.status.message, StartsWith(pair.slave_path() + ": input/output error"));
}

// Whether a transfer that ended tells its owner the device is gone for good. A lost device must
// be told apart from a pause in the traffic, or a reader asks again at once, for ever.
struct EndingRow {
  const char* name;
  const char* call;  // scripted to fail with `error` every time; nullptr: no failure
  int error;
  bool reads_end;    // read() returns 0
  bool poll_hangup;  // poll() reports POLLHUP
  bool lost;
};

const EndingRow kEndings[] = {
    {"read-ends-the-file", nullptr, 0, true, false, true},
    {"poll-hangup", nullptr, 0, false, true, true},
    {"read-eio", "read", EIO, false, false, true},
    {"read-enxio", "read", ENXIO, false, false, true},
    {"read-enodev", "read", ENODEV, false, false, true},
    {"quiet-line-times-out", nullptr, 0, false, false, false},
    {"read-einval-is-not-a-loss", "read", EINVAL, false, false, false},
    {"poll-error-is-not-a-loss", "poll", ENOMEM, false, false, false},
};

class EndingTest : public SeamTest, public ::testing::WithParamInterface<EndingRow> {};

TEST_P(EndingTest, ReadSaysWhetherTheDeviceIsLost) {
  const EndingRow& row = GetParam();
  ASSERT_TRUE(Open());
  if (row.call != nullptr) sys.Fail(row.call, row.error, -1);
  sys.reads_end = row.reads_end;
  sys.poll_hangup = row.poll_hangup;
  uint8_t byte = 0;
  const TransferResult result = device.Read(&byte, 1, {10, 10});
  EXPECT_EQ(result.lost, row.lost);
  EXPECT_EQ(result.bytes, 0u);
  if (row.lost) {
    EXPECT_THAT(result.status.message, StartsWith(pair.slave_path() + ": "));
    EXPECT_FALSE(result.status.ok());
  }
}

INSTANTIATE_TEST_SUITE_P(Rows, EndingTest, ::testing::ValuesIn(kEndings), testing::RowName());

TEST_F(SeamTest, AWriteToALostDeviceSaysSo) {
  ASSERT_TRUE(Open());
  const uint8_t out[] = {1, 2, 3};
  sys.Fail("write", EIO, -1);
  EXPECT_TRUE(device.Write(out, sizeof out, 100).lost);
  sys.Fail("write", EAGAIN, 0);
  sys.poll_hangup = true;
  sys.Fail("write", EAGAIN, -1);
  EXPECT_TRUE(device.Write(out, sizeof out, 100).lost) << "a hangup while waiting to write";
  sys.poll_hangup = false;
  sys.Fail("write", EINVAL, -1);
  EXPECT_FALSE(device.Write(out, sizeof out, 100).lost);
}

TEST_F(SeamTest, AFailedOpenLeavesNoLockFileBehind) {
  sys.Fail("tcgetattr", EIO);
  ASSERT_FALSE(Open());
  SerialDevice other;  // the real system, no injected failures
  const SerialStatus status = other.Open(pair.slave_path());
  EXPECT_TRUE(status) << status.message;
}

}  // namespace
}  // namespace tarvo::platform
