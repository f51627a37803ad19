// The panel's log file with a fake clock and a scripted user: the exact lines, the shared time
// stamp, the 4096-byte buffer, and every way the file can fail to start or to take a write.
#include "smart/ui/panel_log.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/fakes/fake_clock.h"
#include "platform/fakes/fake_user_dialogs.h"

namespace tarvo::smart {
namespace {

namespace fs = std::filesystem;
using platform::DialogRecord;
using platform::FakeClock;
using platform::FakeUserDialogs;
using platform::Millis;

constexpr uint8_t kRequest = 0x52;
constexpr uint8_t kConfirm = 0x43;
constexpr uint8_t kReadLocalBda = 0x05;
const std::vector<uint8_t> kBdaConfirm = {0x00, 0x13, 0x71, 0xDA, 0x7D, 0x1A, 0x00};

DialogRecord Message(std::string_view text) {
  return DialogRecord::Message(text, "", platform::MessageIcon::kNone);
}
const DialogRecord kChooser =
    DialogRecord::SaveFile("Save Log", kLogFilter, kLogExtension, kLogInitialName);

class PanelLogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           (std::string("smart_panel_log_test_") +
            ::testing::UnitTest::GetInstance()->current_test_info()->name() + "_" +
            std::to_string(getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::string PathOf(const std::string& name) const { return (dir_ / name).string(); }
  static std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }
  bool Start(PanelLog& log, const std::string& name) {
    dialogs_.QueueFileName(PathOf(name));
    return log.StartLog();
  }

  fs::path dir_;
  FakeClock clock_{Millis{5000}};
  FakeUserDialogs dialogs_;
};

TEST(PanelLogLine, ConfirmOfSevenBytesShowsFourteenPairsNameAndTypeWord) {
  std::string line;
  MakePanelLogLine(line, 15, kConfirm, kReadLocalBda, kBdaConfirm);
  EXPECT_EQ(line,
            "15: \t02 43 05 07 00 4F 00 13 71 DA 7D 1A 00 03 \t - GAP_READ_LOCAL_BDA, Confirm");
}

TEST(PanelLogLine, TypeWordsAndNamesOutsideTheCatalogue) {
  struct Row {
    uint8_t type, opcode;
    std::string tail;
  };
  for (const Row& row :
       {Row{0x69, 0x25, "\t - VELDA_READY, Indicator"},
        Row{0x72, 0x75, "\t - GAP_GET_PIN, Response"}, Row{0x52, 0x7A, "\t - 0x7A, Request"},
        Row{0x41, 0x00, "\t - GAP_INQUIRY, "}}) {
    std::string line;
    MakePanelLogLine(line, 0, row.type, row.opcode, {});
    EXPECT_TRUE(line.ends_with(row.tail)) << line;
  }
}

TEST_F(PanelLogTest, LinesCountMillisecondsSinceTheLastLoggedLineAcrossBothDirections) {
  PanelLog log(clock_, dialogs_);  // created at the program's start
  clock_.Advance(Millis{20});
  ASSERT_TRUE(Start(log, "a.txt"));
  log.LogSentPacket(kRequest, kReadLocalBda, {});
  clock_.Advance(Millis{15});
  log.LogReceivedPacket(kConfirm, kReadLocalBda, kBdaConfirm);
  log.StopLog();
  EXPECT_FALSE(log.IsOn());
  EXPECT_EQ(Read(PathOf("a.txt")),
            "20: \t02 52 05 00 00 57 03 \t - GAP_READ_LOCAL_BDA, Request\r\n"
            "15: \t02 43 05 07 00 4F 00 13 71 DA 7D 1A 00 03 \t - GAP_READ_LOCAL_BDA, Confirm\r\n");
  EXPECT_EQ(dialogs_.records(), (std::vector<DialogRecord>{kChooser}));
}

TEST_F(PanelLogTest, PacketsWhileOffAreNotLoggedAndANewStartBeginsAnEmptyFile) {
  PanelLog log(clock_, dialogs_);
  ASSERT_TRUE(Start(log, "b.txt"));
  clock_.Advance(Millis{7});
  log.LogSentPacket(kRequest, 0x00, {});
  log.StopLog();
  clock_.Advance(Millis{100});
  log.LogSentPacket(kRequest, 0x01, {});  // off: neither written nor a time stamp
  ASSERT_TRUE(Start(log, "b.txt"));
  clock_.Advance(Millis{5});
  log.LogSentPacket(kRequest, 0x02, {});
  log.StopLog();
  EXPECT_EQ(Read(PathOf("b.txt")),
            "105: \t02 52 02 00 00 54 03 \t - GAP_REMOTE_DEVICE_NAME, Request\r\n");
}

TEST_F(PanelLogTest, LinesReachTheFileInBlocksOf4096BytesAndTheRestAtTheEnd) {
  std::string expected;
  {
    PanelLog log(clock_, dialogs_);
    ASSERT_TRUE(Start(log, "c.txt"));
    std::string line;
    while (expected.size() <= kLogBufferSize) {
      log.LogReceivedPacket(kConfirm, kReadLocalBda, kBdaConfirm);
      MakePanelLogLine(line, 0, kConfirm, kReadLocalBda, kBdaConfirm);
      expected += line + "\r\n";
    }
    EXPECT_EQ(Read(PathOf("c.txt")), expected.substr(0, kLogBufferSize));
  }  // the program ends
  EXPECT_EQ(Read(PathOf("c.txt")), expected);
}

TEST_F(PanelLogTest, CancelAndOpenFailureLeaveTheLogOff) {
  PanelLog log(clock_, dialogs_);
  dialogs_.QueueFileName(std::nullopt);
  EXPECT_FALSE(log.StartLog());
  EXPECT_FALSE(Start(log, "no-such-folder/log.txt"));
  EXPECT_FALSE(log.IsOn());
  EXPECT_EQ(dialogs_.records(),
            (std::vector<DialogRecord>{kChooser, Message("Failed to open logfile."), kChooser,
                                       Message("Failed to open file."),
                                       Message("Failed to open logfile.")}));
}

TEST_F(PanelLogTest, WriteErrorTurnsTheLogOffWithAMessage) {
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  PanelLog log(clock_, dialogs_);
  dialogs_.QueueFileName("/dev/full");
  ASSERT_TRUE(log.StartLog());
  log.LogSentPacket(kRequest, kReadLocalBda, {});
  EXPECT_TRUE(log.IsOn());  // still in the buffer
  log.StopLog();
  EXPECT_FALSE(log.IsOn());
  EXPECT_EQ(dialogs_.records().back(), Message("Failed to write logfile."));
}

}  // namespace
}  // namespace tarvo::smart
