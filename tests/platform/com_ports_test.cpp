#include "platform/com_ports.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include <gtest/gtest.h>

namespace tarvo::platform {
namespace {

namespace fs = std::filesystem;

// Sets an environment variable for the life of the object and puts the old value back.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, std::optional<std::string> value) : name_(name) {
    if (const char* old = std::getenv(name)) {
      old_ = old;
    }
    Set(value);
  }
  ~ScopedEnv() { Set(old_); }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  void Set(const std::optional<std::string>& value) {
    if (value) {
      ::setenv(name_, value->c_str(), 1);
    } else {
      ::unsetenv(name_);
    }
  }
  const char* name_;
  std::optional<std::string> old_;
};

class ComPortsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/tarvo-com-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    folder = pattern;
    ports_file = folder / "ports.ini";
  }
  void TearDown() override { fs::remove_all(folder); }

  void WritePorts(const std::string& text) { std::ofstream(ports_file) << text; }
  std::string ReadPorts() {
    std::ifstream in(ports_file);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  fs::path folder;
  fs::path ports_file;
};

TEST_F(ComPortsTest, NamesResolveByTheOneRule) {
  const ScopedEnv env("TARVO_PORTS_FILE", ports_file.string());
  WritePorts(
      "; ports of this desk\n"
      "[Ports]\n"
      "COM3=/dev/ttyUSB0\n"
      "com7 = /dev/pts/4 \n"
      "COM9=\n");
  struct Row {
    const char* name;
    const char* input;
    std::optional<std::string> device;
    const char* error;
  };
  const Row rows[] = {
      {"mapped-line", "COM3", "/dev/ttyUSB0", ""},
      {"lower-case-name", "com3", "/dev/ttyUSB0", ""},
      {"lower-case-key-in-the-file", "COM7", "/dev/pts/4", ""},
      {"windows-device-name", "\\\\.\\COM3", "/dev/ttyUSB0", ""},
      {"default-ttyS", "COM1", "/dev/ttyS0", ""},
      {"default-for-an-empty-line", "COM9", "/dev/ttyS8", ""},
      {"highest-number", "COM255", "/dev/ttyS254", ""},
      {"leading-zero", "COM03", "/dev/ttyUSB0", ""},
      {"path", "/dev/ttyACM0", "/dev/ttyACM0", ""},
      {"not-a-com-name", "COMX", "COMX", ""},
      {"com0", "COM0", std::nullopt, "COM0: no such port; COM port numbers run from 1 to 255"},
      {"com256", "COM256", std::nullopt,
       "COM256: no such port; COM port numbers run from 1 to 255"},
      {"huge-number", "COM99999999999", std::nullopt,
       "COM99999999999: no such port; COM port numbers run from 1 to 255"},
      {"empty", "", std::nullopt, "no serial port given"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    SerialStatus error;
    EXPECT_EQ(ResolvePortName(row.input, &error), row.device);
    EXPECT_EQ(error.message, row.error);
    EXPECT_EQ(error.ok(), row.device.has_value());
  }
}

TEST_F(ComPortsTest, WithoutAPortsFileEveryNumberIsTtyS) {
  const ScopedEnv env("TARVO_PORTS_FILE", (folder / "missing.ini").string());
  EXPECT_EQ(ComPortDevice(1), "/dev/ttyS0");
  EXPECT_EQ(ComPortDevice(20), "/dev/ttyS19");
  SerialStatus error;
  EXPECT_EQ(ComPortDevice(0, &error), std::nullopt);
  EXPECT_EQ(error.message, "COM0: no such port; COM port numbers run from 1 to 255");
}

TEST_F(ComPortsTest, ThePortsFileIsFoundByEnvironment) {
  struct Row {
    const char* name;
    std::optional<std::string> ports_file;
    std::optional<std::string> xdg_config_home;
    std::optional<std::string> home;
    std::string expected;
  };
  const Row rows[] = {
      {"explicit-file", "/srv/demo/ports.ini", "/xdg", "/home/u", "/srv/demo/ports.ini"},
      {"xdg-config-home", std::nullopt, "/xdg", "/home/u", "/xdg/tarvo/ports.ini"},
      {"empty-explicit-file", "", "/xdg", "/home/u", "/xdg/tarvo/ports.ini"},
      {"home-default", std::nullopt, std::nullopt, "/home/u", "/home/u/.config/tarvo/ports.ini"},
      {"relative-xdg-is-ignored", std::nullopt, "relative", "/home/u",
       "/home/u/.config/tarvo/ports.ini"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const ScopedEnv file("TARVO_PORTS_FILE", row.ports_file);
    const ScopedEnv xdg("XDG_CONFIG_HOME", row.xdg_config_home);
    const ScopedEnv home("HOME", row.home);
    EXPECT_EQ(PortsFilePath(), row.expected);
  }
}

TEST_F(ComPortsTest, DefaultPortsFileUnderXdgConfigHomeIsUsed) {
  const ScopedEnv file("TARVO_PORTS_FILE", std::nullopt);
  const ScopedEnv xdg("XDG_CONFIG_HOME", folder.string());
  ASSERT_TRUE(RegisterComPort(4, "/dev/pts/9"));
  EXPECT_TRUE(fs::exists(folder / "tarvo" / "ports.ini")) << "folder created on demand";
  EXPECT_EQ(ResolvePortName("COM4"), "/dev/pts/9");
}

TEST_F(ComPortsTest, RegisterAndUnregisterKeepEveryOtherLine) {
  const ScopedEnv env("TARVO_PORTS_FILE", ports_file.string());
  const std::string original =
      "# my adapters\n"
      "[Ports]\n"
      "COM3=/dev/ttyUSB0\n"
      "; the modem\n"
      "COM5=/dev/ttyACM0\n"
      "[Other]\n"
      "COM4=kept\n";
  WritePorts(original);

  ASSERT_TRUE(RegisterComPort(4, "/dev/pts/9"));
  EXPECT_EQ(ResolvePortName("COM4"), "/dev/pts/9");
  EXPECT_EQ(ResolvePortName("COM3"), "/dev/ttyUSB0");
  ASSERT_TRUE(RegisterComPort(3, "/dev/pts/10")) << "an existing line is replaced";
  EXPECT_EQ(ResolvePortName("COM3"), "/dev/pts/10");

  ASSERT_TRUE(UnregisterComPort(4));
  ASSERT_TRUE(RegisterComPort(3, "/dev/ttyUSB0"));
  EXPECT_EQ(ReadPorts(), original);
  EXPECT_EQ(ResolvePortName("COM4"), "/dev/ttyS3");
  EXPECT_TRUE(UnregisterComPort(4)) << "nothing to remove is fine";
  EXPECT_EQ(ReadPorts(), original);
}

TEST_F(ComPortsTest, RegisterCreatesAMissingFileAndRefusesBadNumbers) {
  const ScopedEnv env("TARVO_PORTS_FILE", (folder / "sub" / "ports.ini").string());
  EXPECT_TRUE(UnregisterComPort(2)) << "no file, nothing to remove";
  EXPECT_FALSE(fs::exists(folder / "sub" / "ports.ini"));
  ASSERT_TRUE(RegisterComPort(2, "/dev/pts/3"));
  EXPECT_EQ(ResolvePortName("com2"), "/dev/pts/3");
  EXPECT_EQ(RegisterComPort(0, "/dev/pts/3").message,
            "COM0: no such port; COM port numbers run from 1 to 255");
  EXPECT_FALSE(RegisterComPort(256, "/dev/pts/3"));
}

}  // namespace
}  // namespace tarvo::platform
