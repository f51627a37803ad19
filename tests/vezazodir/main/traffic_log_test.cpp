#include "vezazodir/main/traffic_log.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/fakes/fake_user_dialogs.h"
#include "tests/support/hex.h"

namespace tarvo::vezazodir {
namespace {

using platform::DialogRecord;
using platform::MessageIcon;
using testing::Bytes;

std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Decodes frames of opcode 0x00 only, like a definition set that knows one opcode.
class OneOpcodeInterpreter : public PacketInterpreter {
 public:
  bool InterpretPacket(std::span<const uint8_t> packet, bool sent, std::string& line) override {
    if (packet.size() < 7 || packet[2] != 0x00) return false;
    line = sent ? "Tx: Cmd: GAP_INQUIRY" : "Rx: Event: GAP_INQUIRY";
    return true;
  }
};

class TrafficLogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() /
           ("tarvo-log-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  platform::FakeUserDialogs dialogs_;
  TrafficLog log_{dialogs_};
  std::filesystem::path dir_;
};

TEST_F(TrafficLogTest, RawLinesKeepTheirFormat) {
  log_.SetInterpretTraffic(false);
  log_.LogRx(Bytes("02 43 00 01 00 44 00 03"), proto::ItemKind::kFrame);
  log_.LogTx({});
  log_.LogRx({}, proto::ItemKind::kRawRun);
  ASSERT_EQ(log_.size(), 3u);
  EXPECT_EQ(log_.Line(2), "Rx(RAW):  02,43,00,01,00,44,00,03");
  EXPECT_EQ(log_.Line(1), "Tx(RAW):  ");
  EXPECT_EQ(log_.Line(0), "Rx(RAW):  ");
}

TEST_F(TrafficLogTest, InterpretationFallsBackToRaw) {
  OneOpcodeInterpreter interpreter;
  log_.SetInterpreter(&interpreter);
  log_.SetInterpretTraffic(true);
  log_.LogRx(Bytes("02 43 00 00 00 43 03"), proto::ItemKind::kFrame);   // known: decoded
  log_.LogRx(Bytes("02 43 00 00 00 43 03"), proto::ItemKind::kRawRun);  // raw run: always raw
  log_.LogRx(Bytes("02 43 05 00 00 48 03"), proto::ItemKind::kFrame);   // unknown opcode: raw
  log_.LogTx(Bytes("02 52 00 00 00 52 03"));                            // sent: command set
  log_.LogTx(Bytes("41"));                                              // malformed: raw
  EXPECT_EQ(log_.Line(4), "Rx: Event: GAP_INQUIRY");
  EXPECT_EQ(log_.Line(3), "Rx(RAW):  02,43,00,00,00,43,03");
  EXPECT_EQ(log_.Line(2), "Rx(RAW):  02,43,05,00,00,48,03");
  EXPECT_EQ(log_.Line(1), "Tx: Cmd: GAP_INQUIRY");
  EXPECT_EQ(log_.Line(0), "Tx(RAW):  41");
}

TEST_F(TrafficLogTest, KeepsAtMost501LinesNewestFirst) {
  for (int i = 0; i < 502; ++i) log_.LogLine("line " + std::to_string(i));
  EXPECT_EQ(log_.size(), 501u);
  EXPECT_EQ(log_.Line(0), "line 501");
  EXPECT_EQ(log_.Line(500), "line 1");
  EXPECT_EQ(log_.TotalAdded(), 502u);
  log_.Clear();
  EXPECT_EQ(log_.size(), 0u);
  log_.LogLine("after clear");
  EXPECT_EQ(log_.size(), 1u);
  EXPECT_EQ(log_.Line(0), "after clear");
}

TEST_F(TrafficLogTest, AsciiLogStartsWithEarlierLinesOldestFirst) {
  for (int i = 0; i < 10; ++i) log_.LogLine("line " + std::to_string(i));
  ASSERT_TRUE(log_.SetAsciiLog(true, dir_.string()));
  log_.LogLine("new");
  log_.SetAsciiLog(false);
  log_.LogLine("not in file");
  std::string expected;
  for (int i = 0; i < 10; ++i) expected += "line " + std::to_string(i) + "\r\n";
  expected += "new\r\n";
  EXPECT_EQ(ReadFile(dir_ / "TarvoVezazodir.log"), expected);
  EXPECT_TRUE(dialogs_.records().empty());
}

TEST_F(TrafficLogTest, AsciiLogWriteFailureClosesFileAndTellsOnce) {
  // A full disk: the log file is /dev/full, where every write fails with ENOSPC.
  std::filesystem::create_symlink("/dev/full", dir_ / "TarvoVezazodir.log");
  log_.LogLine("before");
  EXPECT_FALSE(log_.SetAsciiLog(true, dir_.string()));
  EXPECT_FALSE(log_.AsciiLogOn());
  log_.LogLine("after");  // logging to the list goes on, with no further message
  EXPECT_EQ(log_.Line(0), "after");
  EXPECT_EQ(dialogs_.records(), std::vector<DialogRecord>{DialogRecord::Message(
                                    "Could not write to log file TarvoVezazodir.log. Error code 28",
                                    "Error", MessageIcon::kError)});
}

TEST_F(TrafficLogTest, AsciiLogThatCannotBeCreatedIsUnchecked) {
  EXPECT_FALSE(log_.SetAsciiLog(true, (dir_ / "missing").string()));
  EXPECT_EQ(dialogs_.records(),
            std::vector<DialogRecord>{DialogRecord::Message(
                "No such file or directory", "TarvoVezazodir.log", MessageIcon::kError)});
}

TEST_F(TrafficLogTest, BinaryFileHoldsEveryReceivedByteAndNoSentByte) {
  const auto path = (dir_ / "rx.bin").string();
  dialogs_.QueueFileName(path);
  ASSERT_TRUE(log_.SetBinaryRxFile(true));
  log_.LogRx(Bytes("41 42"), proto::ItemKind::kRawRun);
  log_.LogTx(Bytes("02 52 26 00 00 78 03"));
  log_.LogRx(Bytes("02 43 00 00 00 43 03"), proto::ItemKind::kFrame);
  log_.SetBinaryRxFile(false);
  log_.LogRx(Bytes("44"), proto::ItemKind::kRawRun);
  const auto expected = Bytes("41 42 02 43 00 00 00 43 03");
  EXPECT_EQ(ReadFile(path), std::string(expected.begin(), expected.end()));
  EXPECT_EQ(dialogs_.records(), std::vector<DialogRecord>{DialogRecord::SaveFile(
                                    "Save Rx in binary file", "", "", "RxBinary.bin")});
}

TEST_F(TrafficLogTest, BinaryFileCancelAndWriteFailure) {
  dialogs_.QueueFileName(std::nullopt);
  EXPECT_FALSE(log_.SetBinaryRxFile(true));
  dialogs_.QueueFileName("/dev/full");
  ASSERT_TRUE(log_.SetBinaryRxFile(true));
  log_.LogRx(Bytes("41"), proto::ItemKind::kRawRun);
  log_.LogRx(Bytes("42"), proto::ItemKind::kRawRun);
  EXPECT_FALSE(log_.BinaryRxOn());
  EXPECT_EQ(log_.size(), 2u);  // logging goes on
  EXPECT_EQ(dialogs_.records().back(),
            DialogRecord::Message("Could not write to log file /dev/full. Error code 28", "Error",
                                  MessageIcon::kError));
  EXPECT_EQ(dialogs_.records().size(), 3u);
}

TEST_F(TrafficLogTest, CopyKeys) {
  platform::FakeClipboard clipboard;
  clipboard.SetText("unchanged");
  EXPECT_FALSE(log_.CopyLine(0, clipboard));  // empty list
  log_.LogLine("first");
  log_.LogLine("second");
  EXPECT_FALSE(log_.CopyLine(-1, clipboard));  // nothing selected
  EXPECT_EQ(clipboard.Text(), "unchanged");
  EXPECT_TRUE(log_.CopyLine(1, clipboard));
  EXPECT_EQ(clipboard.Text(), "first");
  log_.CopyAll(clipboard);
  EXPECT_EQ(clipboard.Text(), "second\r\nfirst\r\n");
}

}  // namespace
}  // namespace tarvo::vezazodir
