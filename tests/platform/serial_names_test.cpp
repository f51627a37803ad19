// The small pure rules of the serial layer: lock file names, pids in lock files, COM names.
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "platform/com_ports.h"
#include "platform/port_holder.h"
#include "platform/uucp_lock.h"

namespace tarvo::platform {
namespace {

TEST(UucpLockName, FollowsTheDevicePath) {
  struct Row {
    const char* name;
    const char* path;
    const char* lock;
  };
  for (const Row& row : {
           Row{"usb-adapter", "/dev/ttyUSB0", "LCK..ttyUSB0"},
           Row{"pty-in-a-subfolder", "/dev/pts/7", "LCK..pts_7"},
           Row{"outside-dev", "/tmp/x/tty", "LCK..tmp_x_tty"},
       }) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(UucpLockName(row.path), row.lock);
  }
}

TEST(ParsePid, AcceptsOnlyAPositiveNumber) {
  struct Row {
    const char* name;
    const char* text;
    std::optional<pid_t> pid;
  };
  for (const Row& row : {
           Row{"hdb-format", "      1234\n", 1234},
           Row{"bare", "77", 77},
           Row{"empty", "", std::nullopt},
           Row{"blank", " \n", std::nullopt},
           Row{"letters", "abc\n", std::nullopt},
           Row{"negative", "-5\n", std::nullopt},
           Row{"zero", "0\n", std::nullopt},
           Row{"two-numbers", "12 34\n", std::nullopt},
           Row{"too-large", "99999999999\n", std::nullopt},
           Row{"binary-garbage", "\x01\x02\x03\x04", std::nullopt},
       }) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(ParsePid(row.text), row.pid);
  }
}

TEST(ParseComName, TakesComAndDigitsOnly) {
  struct Row {
    const char* name;
    const char* text;
    std::optional<unsigned> number;
  };
  for (const Row& row : {
           Row{"upper", "COM12", 12u},
           Row{"lower", "com1", 1u},
           Row{"mixed", "cOm2", 2u},
           Row{"windows-device", "\\\\.\\COM3", 3u},
           Row{"zero", "COM0", 0u},
           Row{"saturates", "COM123456789012345", 4294967295u},
           Row{"no-digits", "COM", std::nullopt},
           Row{"trailing-letter", "COM1a", std::nullopt},
           Row{"sign", "COM-1", std::nullopt},
           Row{"space", "COM 1", std::nullopt},
           Row{"path", "/dev/ttyS0", std::nullopt},
       }) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(ParseComName(row.text), row.number);
  }
}

}  // namespace
}  // namespace tarvo::platform
