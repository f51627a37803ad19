// SerialDevice over a real pseudo-terminal pair: the program's side opens the slave path, the test
// plays the module on the master.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/pty_pair.h"
#include "platform/serial_device.h"
#include "platform/termios2_speed.h"
#include "platform/uucp_lock.h"
#include "tests/platform/serial_test_support.h"

namespace tarvo::platform {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// The slave's settings, seen from the master: Linux applies a master's termios calls to the slave.
termios SlaveSettings(const PtyPair& pair) {
  termios settings{};
  EXPECT_EQ(::tcgetattr(pair.master_fd(), &settings), 0);
  return settings;
}

uint32_t SlaveSpeed(const PtyPair& pair) {
  uint32_t speed = 0;
  EXPECT_EQ(GetTermios2Speed(pair.master_fd(), &speed), 0);
  return speed;
}

void WriteToMaster(const PtyPair& pair, const std::vector<uint8_t>& bytes) {
  ASSERT_EQ(::write(pair.master_fd(), bytes.data(), bytes.size()),
            static_cast<ssize_t>(bytes.size()));
}

std::vector<uint8_t> ReadFromMaster(const PtyPair& pair, std::size_t count) {
  std::vector<uint8_t> bytes;
  const auto give_up = Clock::now() + std::chrono::seconds(2);
  while (bytes.size() < count && Clock::now() < give_up) {
    pollfd fd{pair.master_fd(), POLLIN, 0};
    if (::poll(&fd, 1, 100) == 1) {
      uint8_t chunk[256];
      const ssize_t n =
          ::read(pair.master_fd(), chunk, std::min(sizeof chunk, count - bytes.size()));
      if (n > 0) {
        bytes.insert(bytes.end(), chunk, chunk + n);
      }
    }
  }
  return bytes;
}

class PtyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const SerialStatus status = device.Open(pair.slave_path());
    ASSERT_TRUE(status) << status.message;
  }

  PtyPair pair = testing::MakePtyPair();
  SerialDevice device;
};

struct SettingsRow {
  const char* name;
  LineSettings settings;
  tcflag_t cflag_on = 0;
  tcflag_t cflag_off = 0;
  tcflag_t iflag_on = 0;
  tcflag_t iflag_off = 0;
};

LineSettings With(void (*change)(LineSettings&)) {
  LineSettings settings;
  change(settings);
  return settings;
}

// A pty clears PARENB whatever it is given; the seam test checks that bit.
const SettingsRow kSettingsRows[] = {
    {"defaults-8N1",
     {},
     CS8 | CLOCAL | CREAD,
     CSTOPB | CRTSCTS | PARODD | CMSPAR,
     IGNBRK,
     INPCK | IXON | IXOFF | ICRNL | ISTRIP},
    {"non-standard-speed", With([](LineSettings& s) { s.speed = 250000; })},
    {"odd-parity", With([](LineSettings& s) { s.parity = Parity::kOdd; }), PARODD, CMSPAR, INPCK},
    {"even-parity", With([](LineSettings& s) { s.parity = Parity::kEven; }), 0, PARODD | CMSPAR,
     INPCK},
    {"mark-parity", With([](LineSettings& s) { s.parity = Parity::kMark; }), PARODD | CMSPAR, 0,
     INPCK},
    {"space-parity", With([](LineSettings& s) { s.parity = Parity::kSpace; }), CMSPAR, PARODD,
     INPCK},
    {"two-stop-bits", With([](LineSettings& s) { s.stop_bits = StopBits::kTwo; }), CSTOPB},
    {"rts-cts-handshake", With([](LineSettings& s) { s.rts_handshake = true; }), CRTSCTS},
    {"cts-output-flow-only", With([](LineSettings& s) { s.cts_output_flow = true; }), CRTSCTS},
    {"xon-xoff", With([](LineSettings& s) { s.xon_xoff = true; }), 0, CRTSCTS, IXON | IXOFF, IXANY},
};

class PtySettingsTest : public PtyTest, public ::testing::WithParamInterface<SettingsRow> {};

TEST_P(PtySettingsTest, LandInTheSlaveTermios) {
  const SettingsRow& row = GetParam();
  const SerialStatus status = device.Configure(row.settings);
  ASSERT_TRUE(status) << status.message;
  const termios settings = SlaveSettings(pair);
  EXPECT_EQ(settings.c_cflag & row.cflag_on, row.cflag_on);
  EXPECT_EQ(settings.c_cflag & row.cflag_off, 0u);
  EXPECT_EQ(settings.c_iflag & row.iflag_on, row.iflag_on);
  EXPECT_EQ(settings.c_iflag & row.iflag_off, 0u);
  EXPECT_EQ(settings.c_lflag & (ICANON | ECHO | ISIG), 0u) << "raw mode";
  EXPECT_EQ(settings.c_oflag & OPOST, 0u) << "raw mode";
  EXPECT_EQ(SlaveSpeed(pair), row.settings.speed);
  EXPECT_EQ(device.ActualSpeed(), row.settings.speed);
}

INSTANTIATE_TEST_SUITE_P(Rows, PtySettingsTest, ::testing::ValuesIn(kSettingsRows),
                         testing::RowName());

TEST_F(PtyTest, BytesTravelBothWays) {
  ASSERT_TRUE(device.Configure({}));
  const std::vector<uint8_t> out = {0x02, 0x52, 0x00, 0x03, 0x00, 0x0A, 0x11, 0x13, 0xFF};
  const TransferResult written = device.Write(out.data(), out.size());
  EXPECT_TRUE(written.status) << written.status.message;
  EXPECT_EQ(written.bytes, out.size());
  EXPECT_EQ(ReadFromMaster(pair, out.size()), out) << "raw bytes, no translation";

  const std::vector<uint8_t> in = {0x0D, 0x0A, 0x03, 0x1C, 0x7F, 0x00, 0x02};
  WriteToMaster(pair, in);
  std::vector<uint8_t> got(in.size());
  const TransferResult read = device.Read(got.data(), got.size(), {100, 2000});
  EXPECT_TRUE(read.status) << read.status.message;
  EXPECT_EQ(read.bytes, in.size());
  EXPECT_EQ(got, in);
}

TEST_F(PtyTest, ReadEndsAfterTheIntervalOfSilence) {
  struct Row {
    const char* name;
    ReadTimeouts timeouts;
  };
  // A total limit of nearly 50 days must not wrap around into an immediate timeout.
  for (const Row& row :
       {Row{"no-total-limit", {100, kNoDeadline}}, Row{"huge-total-limit", {100, 0xFFFFFFFEu}}}) {
    SCOPED_TRACE(row.name);
    WriteToMaster(pair, {1, 2, 3});
    uint8_t buffer[10];
    const auto start = Clock::now();
    const TransferResult result = device.Read(buffer, sizeof buffer, row.timeouts);
    const auto elapsed = Clock::now() - start;
    EXPECT_TRUE(result.status) << result.status.message;
    EXPECT_EQ(result.bytes, 3u);
    EXPECT_GE(elapsed, milliseconds(90));
    EXPECT_LT(elapsed, milliseconds(2000));
  }
}

TEST_F(PtyTest, ReadEndsAtItsTotalTime) {
  uint8_t buffer[10];
  const auto start = Clock::now();
  const TransferResult result = device.Read(buffer, sizeof buffer, {100, 200});
  const auto elapsed = Clock::now() - start;
  EXPECT_TRUE(result.status);
  EXPECT_EQ(result.bytes, 0u);
  EXPECT_GE(elapsed, milliseconds(190));
  EXPECT_LT(elapsed, milliseconds(2000));
}

TEST_F(PtyTest, CloseWakesTransfersBlockedInOtherThreads) {
  TransferResult read;
  TransferResult write;
  std::thread reader([&] {
    uint8_t buffer[16];
    read = device.Read(buffer, sizeof buffer, {kNoDeadline, kNoDeadline});
  });
  // Nobody reads the master, so the pty's buffer fills and the write waits.
  std::thread writer([&] {
    const std::vector<uint8_t> bytes(1 << 20, 0x55);
    write = device.Write(bytes.data(), bytes.size());
  });
  std::this_thread::sleep_for(milliseconds(100));
  const auto closed = Clock::now();
  device.Close();
  reader.join();
  writer.join();
  EXPECT_LT(Clock::now() - closed, milliseconds(2000));
  EXPECT_EQ(read.status.error, ECANCELED);
  EXPECT_EQ(write.status.error, ECANCELED);
  EXPECT_LT(write.bytes, std::size_t{1} << 20);
  EXPECT_FALSE(device.IsOpen());

  uint8_t byte = 0;
  EXPECT_EQ(device.Read(&byte, 1, {}).status.error, ECANCELED);
  EXPECT_EQ(device.Write(&byte, 1).status.error, ECANCELED);
}

TEST_F(PtyTest, ASecondOpenIsRefusedNamingTheHolder) {
  SerialDevice second;
  const SerialStatus status = second.Open(pair.slave_path());
  EXPECT_EQ(status.error, EBUSY);
  std::string comm;
  std::getline(std::ifstream("/proc/self/comm"), comm);
  EXPECT_EQ(status.message, pair.slave_path() + ": busy, in use by " + comm + " (pid " +
                                std::to_string(::getpid()) + ")");
  device.Close();
  EXPECT_TRUE(second.Open(pair.slave_path())) << "free again after Close";
}

// Open as a user without root in a child process: 0 when refused with EBUSY, 1 when let in.
int OpenAsNobody(const std::string& path) {
  const pid_t child = ::fork();
  if (child == 0) {
    if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(2);
    const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    ::_exit(fd < 0 && errno == EBUSY ? 0 : fd >= 0 ? 1 : 3);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST_F(PtyTest, TheExclusiveModeHoldsDespiteTheKeepAliveDescriptor) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
  ASSERT_EQ(::chmod(pair.slave_path().c_str(), 0666), 0);
  EXPECT_EQ(OpenAsNobody(pair.slave_path()), 0) << "refused while the program has it open";
  device.Close();
  EXPECT_EQ(OpenAsNobody(pair.slave_path()), 1) << "let in after Close";
}

TEST_F(PtyTest, CloseClearsTheExclusiveModeOfTheSlave) {
  device.Close();
  const int fd = ::open(pair.slave_path().c_str(), O_RDWR | O_NOCTTY);
  ASSERT_GE(fd, 0);
  int exclusive = -1;
  EXPECT_EQ(::ioctl(fd, TIOCGEXCL, &exclusive), 0);
  EXPECT_EQ(exclusive, 0);
  ::close(fd);
}

TEST_F(PtyTest, ModemLinesBreakAndCountersAreNotSupportedButTheRestWorks) {
  EXPECT_TRUE(device.Configure({})) << "a pty must configure";
  EXPECT_EQ(device.SetDtr(true), Support::kNotSupported);
  EXPECT_EQ(device.SetRts(false), Support::kNotSupported);
  EXPECT_EQ(device.SetBreak(true), Support::kNotSupported);
  EXPECT_EQ(device.SetBreak(false), Support::kNotSupported);
  EXPECT_FALSE(device.Counters().has_value());

  WriteToMaster(pair, {1, 2, 3, 4, 5});
  std::optional<std::size_t> waiting;
  const auto give_up = Clock::now() + std::chrono::seconds(2);
  while ((waiting = device.BytesWaiting()) != std::size_t{5} && Clock::now() < give_up) {
    std::this_thread::sleep_for(milliseconds(5));
  }
  EXPECT_EQ(waiting, std::size_t{5});
  device.Purge(true, true);
  EXPECT_EQ(device.BytesWaiting(), std::size_t{0});
  EXPECT_TRUE(device.IsOpen());
}

TEST_F(PtyTest, CloseRestoresTheSettingsFoundAtOpen) {
  device.Close();
  termios cooked = SlaveSettings(pair);
  cooked.c_lflag |= ICANON | ECHO;
  cooked.c_iflag |= ICRNL;
  ASSERT_EQ(::tcsetattr(pair.master_fd(), TCSANOW, &cooked), 0);
  ASSERT_EQ(SetTermios2Speed(pair.master_fd(), 9600), 0);

  ASSERT_TRUE(device.Open(pair.slave_path()));
  LineSettings settings;
  settings.speed = 250000;
  settings.parity = Parity::kOdd;
  ASSERT_TRUE(device.Configure(settings));
  device.Close();

  const termios restored = SlaveSettings(pair);
  EXPECT_EQ(restored.c_lflag, cooked.c_lflag);
  EXPECT_EQ(restored.c_iflag, cooked.c_iflag);
  EXPECT_EQ(SlaveSpeed(pair), 9600u);
}

TEST_F(PtyTest, TheMasterSeesNoHangUpBetweenClientSessions) {
  device.Close();
  pollfd fd{pair.master_fd(), POLLIN, 0};
  EXPECT_EQ(::poll(&fd, 1, 0), 0) << "no POLLHUP while no program has the slave open";
  uint8_t byte = 0;
  const int flags = ::fcntl(pair.master_fd(), F_GETFL);
  ::fcntl(pair.master_fd(), F_SETFL, flags | O_NONBLOCK);
  EXPECT_EQ(::read(pair.master_fd(), &byte, 1), -1);
  EXPECT_EQ(errno, EAGAIN) << "not EIO";

  ASSERT_TRUE(device.Open(pair.slave_path()));
  const uint8_t ping = 0x42;
  EXPECT_EQ(device.Write(&ping, 1).bytes, 1u);
  EXPECT_EQ(ReadFromMaster(pair, 1), std::vector<uint8_t>{0x42});
}

TEST_F(PtyTest, AnAttachedMasterTalksToTheSlave) {
  SerialDevice module;
  ASSERT_TRUE(module.Attach(pair.ReleaseMaster(), "module"));
  const uint8_t hello[] = {'h', 'i'};
  EXPECT_EQ(module.Write(hello, 2).bytes, 2u);
  uint8_t got[2] = {};
  EXPECT_EQ(device.Read(got, 2, {100, 2000}).bytes, 2u);
  EXPECT_EQ(got[0], 'h');
  EXPECT_EQ(module.SetBreak(true), Support::kNotSupported);
}

TEST(SerialDeviceOpen, AMissingDeviceIsNamed) {
  SerialDevice device;
  const SerialStatus status = device.Open("/dev/ttyTarvoMissing9");
  EXPECT_EQ(status.error, ENOENT);
  EXPECT_EQ(status.message, "/dev/ttyTarvoMissing9: no such device");
  EXPECT_FALSE(device.IsOpen());
}

// UUCP lock files in the system's lock folder; skipped where the folder is not writable.
class LockFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (::access(kLockFolders[0], W_OK) != 0) {
      GTEST_SKIP() << kLockFolders[0] << " is not writable";
    }
    lock_path = std::string(kLockFolders[0]) + "/" + UucpLockName(pair.slave_path());
  }
  void TearDown() override { ::unlink(lock_path.c_str()); }

  void WriteLock(int pid) {
    char text[16];
    std::snprintf(text, sizeof text, "%10d\n", pid);
    std::ofstream(lock_path) << text;
  }
  std::string ReadLock() {
    std::ifstream in(lock_path);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  PtyPair pair = testing::MakePtyPair();
  std::string lock_path;
};

TEST_F(LockFileTest, IsWrittenWhileOpenAndRemovedAtClose) {
  SerialDevice device;
  ASSERT_TRUE(device.Open(pair.slave_path()));
  char expected[16];
  std::snprintf(expected, sizeof expected, "%10d\n", static_cast<int>(::getpid()));
  EXPECT_EQ(ReadLock(), expected);
  device.Close();
  EXPECT_NE(::access(lock_path.c_str(), F_OK), 0);
}

TEST_F(LockFileTest, OfADeadProcessIsTakenOver) {
  WriteLock(2147483000);  // above any pid_max
  SerialDevice device;
  const SerialStatus status = device.Open(pair.slave_path());
  EXPECT_TRUE(status) << status.message;
  EXPECT_EQ(std::stoi(ReadLock()), ::getpid());
}

// A "sleep" process that dies with the test, so a lock naming it never outlives the test.
class SleepingProcess {
 public:
  SleepingProcess() {
    pid_ = ::fork();
    if (pid_ == 0) {
      ::prctl(PR_SET_PDEATHSIG, SIGKILL);
      ::execlp("sleep", "sleep", "60", static_cast<char*>(nullptr));
      ::_exit(127);
    }
    const auto give_up = Clock::now() + std::chrono::seconds(2);
    std::string comm;
    while (comm != "sleep" && Clock::now() < give_up) {
      std::this_thread::sleep_for(milliseconds(5));
      std::ifstream in("/proc/" + std::to_string(pid_) + "/comm");
      std::getline(in, comm);
    }
  }
  ~SleepingProcess() {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  SleepingProcess(const SleepingProcess&) = delete;
  SleepingProcess& operator=(const SleepingProcess&) = delete;
  pid_t pid() const { return pid_; }

 private:
  pid_t pid_;
};

TEST_F(LockFileTest, OfALiveProcessMakesThePortBusy) {
  const SleepingProcess other;
  WriteLock(other.pid());
  SerialDevice device;
  const SerialStatus status = device.Open(pair.slave_path());
  EXPECT_EQ(status.error, EBUSY);
  EXPECT_EQ(status.message, pair.slave_path() + ": busy, in use by sleep (pid " +
                                std::to_string(other.pid()) + ")");
  EXPECT_FALSE(device.IsOpen());
  EXPECT_EQ(std::stoi(ReadLock()), other.pid()) << "someone else's lock stays";
}

}  // namespace
}  // namespace tarvo::platform
