// tarvo dir, fill and send: the workbench's command directory file and packet editor rules on
// the command line.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "platform/pty_pair.h"
#include "platform/serial_device.h"
#include "tests/support/run_program.h"

namespace tarvo::cli {
namespace {

using testing::RunProgram;

// A file in a folder of its own, removed with it.
class DirFile {
 public:
  explicit DirFile(const std::string& text) {
    static int count = 0;
    folder_ = std::filesystem::temp_directory_path() /
              ("tarvo-dir-" + std::to_string(::getpid()) + "-" + std::to_string(++count));
    std::filesystem::create_directories(folder_);
    std::ofstream(path(), std::ios::binary) << text;
  }
  ~DirFile() { std::filesystem::remove_all(folder_); }
  std::string path() const { return (folder_ / "commands.dir").string(); }
  std::filesystem::path folder() const { return folder_; }

 private:
  std::filesystem::path folder_;
};

// Every kind of line the reader meets: comments, LF-only ends, text after the bytes, an empty
// folder followed by a top-level command, a command of 0 bytes.
const std::string kHandEdited =
    "% my commands\n"
    "#\n"
    "\"Reset\"\n"
    "02,52,26,00,00,78,03 restarts the module\n"
    "#\n"
    "\"Empty\"\n"
    "{\n"
    "#\n"
    "}\n"
    "#\n"
    "\"Nothing\"\n"
    "\n"
    "#\n"
    "\"Setup\"\n"
    "{\n"
    "  #\n"
    "  \"Read name\"\n"
    "  02,52,03,00,00,55,03\n"
    "}\n";

TEST(TarvoDir, ListShowsTheTreeInOrder) {
  const DirFile file(kHandEdited);
  const auto result = RunProgram({TARVO_BINARY, "dir", "list", file.path()});
  EXPECT_EQ(result.exit_code, 0) << result.err;
  EXPECT_EQ(result.out,
            "Reset\t02 52 26 00 00 78 03\n"
            "Empty/\n"
            "Nothing\t\n"
            "Setup/\n"
            "Setup/Read name\t02 52 03 00 00 55 03\n");
  EXPECT_EQ(result.err, "");
}

TEST(TarvoDir, FormatWritesWhatTheWorkbenchSaves) {
  const DirFile file(kHandEdited);
  const auto result = RunProgram({TARVO_BINARY, "dir", "format", file.path()});
  EXPECT_EQ(result.exit_code, 0) << result.err;
  EXPECT_EQ(result.out,
            "#\r\n\"Reset\"\r\n02,52,26,00,00,78,03\r\n"
            "#\r\n\"Empty\"\r\n{\r\n"
            "#\r\n}\r\n"
            "#\r\n\"Nothing\"\r\n\r\n"
            "#\r\n\"Setup\"\r\n{\r\n"
            "  #\r\n  \"Read name\"\r\n  02,52,03,00,00,55,03\r\n"
            "}\r\n");

  // What format writes reads back to the same text.
  const DirFile again(result.out);
  EXPECT_EQ(RunProgram({TARVO_BINARY, "dir", "format", again.path()}).out, result.out);
}

TEST(TarvoDir, ShippedSampleIsInTheSavedForm) {
  const std::string sample = std::string(TARVO_SOURCE_DATA) + "/commands.dir";
  std::ifstream in(sample, std::ios::binary);
  const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  const auto result = RunProgram({TARVO_BINARY, "dir", "format", sample});
  EXPECT_EQ(result.exit_code, 0) << result.err;
  EXPECT_EQ(result.out, text);
}

TEST(TarvoDir, ErrorsNameTheLineAndKeepWhatWasRead) {
  const DirFile file("% a comment counts as a line\r\n#\r\n\"A\"\r\n01\r\n#\r\nno quote\r\n");
  for (const char* mode : {"list", "format"}) {
    SCOPED_TRACE(mode);
    const auto result = RunProgram({TARVO_BINARY, "dir", mode, file.path()});
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_EQ(result.out, std::string(mode) == "list" ? "A\t01\n" : "#\r\n\"A\"\r\n01\r\n");
    EXPECT_EQ(result.err, "Error: Error in " + file.path() + ", line: 6\n");
  }

  const auto missing = RunProgram({TARVO_BINARY, "dir", "list", "/nonexistent/x.dir"});
  EXPECT_EQ(missing.exit_code, 1);
  EXPECT_EQ(missing.out, "");
  EXPECT_EQ(missing.err, "Error: Could not read Command Directory file: /nonexistent/x.dir\n");
}

TEST(TarvoFill, Goldens) {
  struct Row {
    const char* name;
    const char* hex;
    int exit_code;
    const char* out;
    const char* err;
  };
  const Row rows[] = {
      {"seven_bytes", "02 52 00 00 00 00 03", 0, "02 52 00 00 00 52 03\n", ""},
      {"payload_and_lower_case", "0252260000000a0b03", 0, "02 52 26 02 00 7A 0A 0B 03\n", ""},
      {"start_and_end_bytes_are_not_checked", "FF FF 01 00 00 00 FF", 0, "FF FF 01 00 00 00 FF\n",
       ""},
      {"six_bytes", "02 52 00 00 00 03", 1, "",
       "Error: Could not calculate checksum\nPacket should be at least 7 bytes\n"},
      {"no_bytes", "", 1, "",
       "Error: Could not calculate checksum\nPacket should be at least 7 bytes\n"},
      {"not_hex", "02 5", 2, "", "tarvo: not hex pairs: \"02 5\"\n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const auto result = RunProgram({TARVO_BINARY, "fill", row.hex});
    EXPECT_EQ(result.exit_code, row.exit_code);
    EXPECT_EQ(result.out, row.out);
    EXPECT_EQ(result.err, row.err);
  }

  std::string full = "02 52 10";
  for (int i = 3; i < 340; ++i) full += " 00";
  const auto result = RunProgram({TARVO_BINARY, "fill", full});
  EXPECT_EQ(result.exit_code, 0) << result.err;
  EXPECT_EQ(result.out.substr(0, 18), "02 52 10 4D 01 B0 ");
  EXPECT_EQ(RunProgram({TARVO_BINARY, "fill", full + " 00"}).exit_code, 2);
}

// The test plays the module on the far end of a pty reached as COM7.
class TarvoSend : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::SerialStatus status;
    pty_ = platform::PtyPair::Create(&status);
    ASSERT_TRUE(pty_) << status.message;
    ASSERT_TRUE(module_.Attach(pty_->ReleaseMaster(), "module").ok());
    std::ofstream(ports_.folder() / "ports.ini") << "[Ports]\nCOM7=" << pty_->slave_path() << "\n";
    ::setenv("TARVO_PORTS_FILE", (ports_.folder() / "ports.ini").c_str(), 1);
  }
  void TearDown() override { ::unsetenv("TARVO_PORTS_FILE"); }

  // Reads `count` bytes, then answers with `reply`.
  std::thread Answer(std::size_t count, std::vector<uint8_t> reply) {
    return std::thread([this, count, reply] {
      received.resize(count);
      received.resize(module_.Read(received.data(), count, {3000, 10000}).bytes);
      module_.Write(reply.data(), reply.size(), 2000);
    });
  }

  std::vector<uint8_t> received;

 private:
  std::optional<platform::PtyPair> pty_;
  platform::SerialDevice module_;
  DirFile ports_{""};
};

TEST_F(TarvoSend, SendsACommandOfAFolderAndPrintsTheDecodedReply) {
  const DirFile dir(kHandEdited);
  std::thread module = Answer(7, {0x02, 0x69, 0x25, 0x04, 0x00, 0x92, '0', '2', '1', '2', 0x03});
  const auto result = RunProgram({TARVO_BINARY, "send", "--port", "COM7", "--defs", CLI_TEST_DEFS,
                                  "--dir", dir.path(), "--wait", "800", "Setup/Read name"});
  module.join();
  EXPECT_EQ(result.exit_code, 0) << result.err;
  EXPECT_EQ(received, (std::vector<uint8_t>{0x02, 0x52, 0x03, 0x00, 0x00, 0x55, 0x03}));
  EXPECT_EQ(result.out,
            "Tx(RAW):  02,52,03,00,00,55,03\n"
            "Rx: Event: VELDA_READY, Version: 0212\n");
}

TEST_F(TarvoSend, TopLevelCommandRaw) {
  const DirFile dir(kHandEdited);
  std::thread module = Answer(7, {0x02, 0x43, 0x00, 0x01, 0x00, 0x44, 0x00, 0x03});
  const auto result = RunProgram({TARVO_BINARY, "send", "--port", "COM7", "--raw", "--dir",
                                  dir.path(), "--wait", "800", "Reset"});
  module.join();
  EXPECT_EQ(result.exit_code, 0) << result.err;
  EXPECT_EQ(result.out,
            "Tx(RAW):  02,52,26,00,00,78,03\n"
            "Rx(RAW):  02,43,00,01,00,44,00,03\n");
}

TEST(TarvoSendErrors, UnknownCommandOpensNoPort) {
  const DirFile dir(kHandEdited);
  const auto result = RunProgram({TARVO_BINARY, "send", "--port", "/dev/tarvo-no-such-port",
                                  "--raw", "--dir", dir.path(), "Read name"});
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_EQ(result.err, "tarvo: no command \"Read name\" in " + dir.path() + "\n");

  const auto missing = RunProgram({TARVO_BINARY, "send", "--port", "/dev/tarvo-no-such-port",
                                   "--raw", "--dir", "/nonexistent.dir", "Reset"});
  EXPECT_EQ(missing.exit_code, 1);
  EXPECT_EQ(missing.err, "Error: Could not read Command Directory file: /nonexistent.dir\n");
}

}  // namespace
}  // namespace tarvo::cli
