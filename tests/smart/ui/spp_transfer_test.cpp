// The SPP file transfer windows and their steps on the in-memory cable and the fake clock: the
// test plays the module (confirms, incoming data, raw runs) and reads back what the panel wrote.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "smart/module/file_transfer_steps.h"
#include "smart/ui/spp_file_transfers.h"
#include "tests/smart/panel_fixture.h"

namespace tarvo::smart::testing {
namespace {

using platform::DialogRecord;
using platform::MessageIcon;
using proto::Opcode;
using proto::PacketType;
using ChunkList = std::vector<std::vector<uint8_t>>;

class CountingHost final : public TransferWindowHost {
 public:
  void Show(SendFileWindow&) override { ++shown; }
  void Show(ReceiveFileWindow&) override { ++shown; }
  int shown = 0;
};

std::vector<uint8_t> Pattern(std::size_t n) {
  std::vector<uint8_t> bytes(n);
  for (std::size_t i = 0; i < n; ++i) bytes[i] = static_cast<uint8_t>(i * 13 + (i >> 8));
  return bytes;
}

std::vector<uint8_t> ReadBack(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class TransferTest : public PanelFixture {
 protected:
  TransferTest() {
    dir_ = std::filesystem::temp_directory_path() /
           ("tvsmart-transfer-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
  }
  ~TransferTest() override { std::filesystem::remove_all(dir_); }

  void SetUp() override {
    ConnectQuiet();
    app.port_open[1] = true;
    app.spp_state = kSppIdle;
  }

  std::string PathOf(const char* name) const { return (dir_ / name).string(); }

  std::string WriteFile(const std::vector<uint8_t>& bytes) {
    const std::string path = PathOf("send.bin");
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    return path;
  }

  /// Opens "SPP Send File" on `path` and presses "Start" (answering OK).
  SendFileWindow& StartSending(const std::string& path, int64_t packet_size, int64_t delay = 0) {
    dialogs.QueueFileName(path);
    transfers.SendFile();
    SendFileWindow& window = *transfers.send_window();
    window.packet_size = packet_size;
    window.delay_ms = delay;
    dialogs.QueueAnswer(platform::Answer::kYes);
    window.StartClicked();
    return window;
  }

  void Confirm(uint8_t status) {
    Module(PacketType::kConfirm, Opcode::SPP_SEND_DATA, {status, 1});
    Advance(1);
  }

  /// The data of every SPP_SEND_DATA the panel wrote since the last call.
  std::vector<std::vector<uint8_t>> Chunks() {
    std::vector<std::vector<uint8_t>> chunks;
    for (const auto& frame : Sent()) {
      EXPECT_EQ(frame.opcode, +Opcode::SPP_SEND_DATA);
      EXPECT_GE(frame.payload.size(), 3u);
      EXPECT_EQ(frame.payload[0], 1);
      EXPECT_EQ(frame.payload[1] | frame.payload[2] << 8, frame.payload.size() - 3);
      chunks.emplace_back(frame.payload.begin() + 3, frame.payload.end());
    }
    return chunks;
  }

  std::vector<uint8_t> Slice(const std::vector<uint8_t>& bytes, std::size_t from, std::size_t n) {
    return {bytes.begin() + static_cast<std::ptrdiff_t>(from),
            bytes.begin() + static_cast<std::ptrdiff_t>(from + n)};
  }

  CountingHost host;
  SppFileTransfers transfers{app, host};
  std::filesystem::path dir_;
};

TEST_F(TransferTest, CommandModeSendsTwoChunksThenCompletes) {
  const auto data = Pattern(660);
  SendFileWindow& window = StartSending(WriteFile(data), 330);
  EXPECT_EQ(host.shown, 1);
  EXPECT_EQ(dialogs.records().back(),
            DialogRecord::YesNo(kAskReceiverReady, kReceiverReadyCaption, MessageIcon::kQuestion,
                                platform::Answer::kYes));
  EXPECT_EQ(window.ButtonCaption(), kCaptionStop);
  EXPECT_EQ(app.spp_state, kSppSending);
  EXPECT_EQ(Chunks(), (ChunkList{Slice(data, 0, 330)}));
  // Nothing more goes out until the confirm.
  Advance(5);
  EXPECT_TRUE(Chunks().empty());

  Confirm(0);
  EXPECT_EQ(Chunks(), (ChunkList{Slice(data, 330, 330)}));
  EXPECT_EQ(window.BytesText(), "660 / 660");
  Confirm(0);  // the empty read: end of the file
  EXPECT_TRUE(Chunks().empty());
  Advance(1);
  EXPECT_EQ(window.ButtonCaption(), kCaptionComplete);
  EXPECT_EQ(app.spp_state, kSppIdle);
  EXPECT_FALSE(window.transfer().file.IsOpen());
  EXPECT_TRUE(Lines().empty()) << "sending shows no status lines";

  window.StartClicked();
  EXPECT_FALSE(window.IsOpen());
  EXPECT_EQ(app.transfer, nullptr);
  EXPECT_EQ(window.BytesText(), "0 / 660");
}

TEST_F(TransferTest, ErrorStatusResendsTheSameChunk) {
  const auto data = Pattern(500);
  SendFileWindow& window = StartSending(WriteFile(data), 200);
  EXPECT_EQ(Chunks(), (ChunkList{Slice(data, 0, 200)}));
  Confirm(0x1E);
  EXPECT_EQ(Chunks(), (ChunkList{Slice(data, 0, 200)}));
  EXPECT_EQ(window.RetransmissionsText(), "1");
  EXPECT_EQ(window.BytesText(), "200 / 500");
  Confirm(0x1E);
  Chunks();
  EXPECT_EQ(window.RetransmissionsText(), "2");
  Confirm(0);
  EXPECT_EQ(Chunks(), (ChunkList{Slice(data, 200, 200)}));
  EXPECT_EQ(window.RetransmissionsText(), "2");
}

TEST_F(TransferTest, StopThenContinueCountsTheRestOfTheFile) {
  const auto data = Pattern(1000);
  SendFileWindow& window = StartSending(WriteFile(data), 100);
  Confirm(0);
  EXPECT_EQ(window.BytesText(), "200 / 1000");
  window.StartClicked();  // "Stop"
  EXPECT_EQ(window.ButtonCaption(), kCaptionContinue);
  EXPECT_EQ(app.spp_state, kSppIdle);
  Confirm(0);
  Advance(10);
  EXPECT_EQ(Chunks().size(), 2u) << "nothing goes out while stopped";

  window.StartClicked();  // "Continue": no question this time
  EXPECT_EQ(dialogs.PendingReplies(), 0u);
  EXPECT_EQ(window.ButtonCaption(), kCaptionStop);
  EXPECT_EQ(window.BytesText(), "100 / 800");
  EXPECT_EQ(window.RetransmissionsText(), "0");
  EXPECT_EQ(Chunks(), (ChunkList{Slice(data, 200, 100)}));
}

TEST_F(TransferTest, CancellingTheQuestionSendsNothing) {
  dialogs.QueueFileName(WriteFile(Pattern(10)));
  transfers.SendFile();
  dialogs.QueueAnswer(platform::Answer::kNo);
  transfers.send_window()->StartClicked();
  EXPECT_EQ(transfers.send_window()->ButtonCaption(), kCaptionStart);
  EXPECT_EQ(app.spp_state, kSppIdle);
  EXPECT_TRUE(SentBytes().empty());
}

struct SizeRow {
  bool transparent;
  int64_t size;
  bool accepted;
};

class PacketSizeTest : public TransferTest, public ::testing::WithParamInterface<SizeRow> {};

TEST_P(PacketSizeTest, SizeOutsideTheModesRangeIsRefused) {
  const SizeRow row = GetParam();
  dialogs.QueueFileName(WriteFile(Pattern(10)));
  transfers.SendFile();
  SendFileWindow& window = *transfers.send_window();
  window.transparent = row.transparent;
  window.packet_size = row.size;
  if (row.accepted) dialogs.QueueAnswer(platform::Answer::kYes);
  dialogs.Clear();
  if (row.accepted) dialogs.QueueAnswer(platform::Answer::kYes);
  window.StartClicked();
  if (row.accepted) {
    EXPECT_EQ(window.ButtonCaption(), kCaptionStop);
  } else {
    EXPECT_EQ(dialogs.records(), (std::vector{DialogRecord::Message(
                                     row.transparent ? kTransparentSizeRange : kCommandSizeRange,
                                     "SPP Send File", MessageIcon::kWarning)}));
    EXPECT_EQ(window.ButtonCaption(), kCaptionStart);
    EXPECT_EQ(app.spp_state, kSppIdle);
  }
}

INSTANTIATE_TEST_SUITE_P(Modes, PacketSizeTest,
                         ::testing::Values(SizeRow{false, 0, false}, SizeRow{false, 1, true},
                                           SizeRow{false, 330, true}, SizeRow{false, 331, false},
                                           SizeRow{false, 5000, false}, SizeRow{true, 0, false},
                                           SizeRow{true, 1, true}, SizeRow{true, 5000, true},
                                           SizeRow{true, 5001, false}, SizeRow{true, -1, false}));

TEST_F(TransferTest, DelayHoldsTheNextChunkUntilItPassed) {
  const auto data = Pattern(30);
  SendFileWindow& window = StartSending(WriteFile(data), 10, 20);
  EXPECT_EQ(Chunks().size(), 1u);
  Advance(4);
  Confirm(0);  // 5 ms after the first chunk
  EXPECT_TRUE(Chunks().empty());
  Advance(14);  // 19 ms
  EXPECT_TRUE(Chunks().empty());
  Advance(1);  // 20 ms: the poll sends it
  EXPECT_EQ(Chunks(), (ChunkList{Slice(data, 10, 10)}));
  // A confirm after the delay sends at once.
  Advance(25);
  Confirm(0);
  EXPECT_EQ(Chunks(), (ChunkList{Slice(data, 20, 10)}));
  EXPECT_EQ(window.BytesText(), "30 / 30");
}

TEST_F(TransferTest, TransparentModeSendsRawChunksOfUpTo5000EveryPoll) {
  app.TransparentMode = true;
  line.host().ClearWrites();
  const auto data = Pattern(12000);
  SendFileWindow& window = StartSending(WriteFile(data), 5000);
  EXPECT_TRUE(window.transparent);
  EXPECT_EQ(SentBytes(), Slice(data, 0, 5000));
  Advance(1);
  EXPECT_EQ(SentBytes(), Slice(data, 5000, 5000));
  Advance(1);
  EXPECT_EQ(SentBytes(), Slice(data, 10000, 2000));
  EXPECT_EQ(window.BytesText(), "12000 / 12000");
  Advance(2);
  EXPECT_EQ(window.ButtonCaption(), kCaptionComplete);
  EXPECT_TRUE(SentBytes().empty());
  EXPECT_EQ(line.host().writes().size(), 3u) << "one write per chunk";
}

// A line slower than a chunk per poll: each poll writes what the line takes without waiting, the
// next chunk is read only once the last one is on the line, and "Stop" keeps the rest for
// "Continue".
TEST_F(TransferTest, TransparentChunkGoesOutAsFarAsTheLineTakesIt) {
  app.TransparentMode = true;
  const auto data = Pattern(8000);
  line.host().LimitWrites(3000);
  SendFileWindow& window = StartSending(WriteFile(data), 5000);
  EXPECT_EQ(SentBytes(), Slice(data, 0, 3000));
  EXPECT_EQ(window.BytesText(), "3000 / 8000");
  Advance(1);  // the line takes nothing: no new chunk either
  EXPECT_TRUE(SentBytes().empty());
  line.host().LimitWrites(1500);
  Advance(1);
  EXPECT_EQ(SentBytes(), Slice(data, 3000, 1500));

  window.StartClicked();  // "Stop" with 500 bytes of the chunk still to go
  EXPECT_EQ(window.ButtonCaption(), kCaptionContinue);
  line.host().LimitWrites(std::nullopt);
  Advance(5);
  EXPECT_TRUE(SentBytes().empty());

  window.StartClicked();  // "Continue": the rest of the chunk first
  EXPECT_EQ(SentBytes(), Slice(data, 4500, 500));
  EXPECT_EQ(window.BytesText(), "500 / 3500");
  Advance(1);
  EXPECT_EQ(SentBytes(), Slice(data, 5000, 3000));
  Advance(2);
  EXPECT_EQ(window.ButtonCaption(), kCaptionComplete);
  EXPECT_EQ(window.BytesText(), "3500 / 3500");
  EXPECT_TRUE(Lines().empty());
}

TEST_F(TransferTest, RawChunkTheLineNeverTakesIsGivenUpAfterTheStallTime) {
  app.TransparentMode = true;
  const auto data = Pattern(6000);
  line.host().LimitWrites(0);
  SendFileWindow& window = StartSending(WriteFile(data), 5000);
  Advance(kRawWriteStall.count() - 1);
  EXPECT_TRUE(Lines().empty());
  EXPECT_EQ(window.BytesText(), "0 / 6000");
  Advance(1);
  EXPECT_EQ(Lines(),
            std::vector<std::string>{"*** Raw data not sent, the port took 0 of 5000 bytes ***"});
  line.host().LimitWrites(std::nullopt);
  Advance(1);  // the transfer goes on with the next chunk
  EXPECT_EQ(SentBytes(), Slice(data, 5000, 1000));
}

TEST_F(TransferTest, RawChunkLeftWhenTransparentModeEndsIsNotSentAsCommands) {
  app.TransparentMode = true;
  line.host().LimitWrites(100);
  StartSending(WriteFile(Pattern(6000)), 5000);
  SentBytes();
  app.TransparentMode = false;  // the module's indication after a break
  line.host().LimitWrites(std::nullopt);
  Advance(1);
  EXPECT_EQ(Lines(),
            std::vector<std::string>{"*** Raw data not sent, the port took 100 of 5000 bytes ***"});
  EXPECT_TRUE(SentBytes().empty());
}

TEST_F(TransferTest, CancelInTransparentModeSetsTheBreakAndReturnsToIdle) {
  app.TransparentMode = true;
  SendFileWindow& window = StartSending(WriteFile(Pattern(20000)), 5000);
  window.CancelClicked();
  EXPECT_FALSE(window.IsOpen());
  EXPECT_TRUE(line.host().break_on());
  EXPECT_EQ(app.spp_state, kSppSendCancelled);
  Advance(1);
  EXPECT_EQ(app.spp_state, kSppIdle);
  EXPECT_EQ(app.transfer, nullptr);
}

TEST_F(TransferTest, ReleasedLinkStaysReleasedWhenTheWindowCloses) {
  SendFileWindow& window = StartSending(WriteFile(Pattern(1000)), 100);
  app.spp_state = 0;  // SPP_LINK_RELEASED
  window.CancelClicked();
  Advance(1);
  EXPECT_EQ(app.spp_state, 0);

  app.spp_state = kSppIdle;
  dialogs.QueueFileName(PathOf("in.bin"));
  transfers.SaveFile();
  app.spp_state = 0;
  transfers.receive_window()->StopClicked();
  EXPECT_EQ(app.spp_state, 0);
}

TEST_F(TransferTest, FilesAbove4GiBCountIn64Bits) {
  const std::string path = PathOf("big.bin");
  constexpr uint64_t kSize = (uint64_t{5} << 30) + 7;
  { std::ofstream(path, std::ios::binary).put('x'); }
  if (::truncate(path.c_str(), static_cast<off_t>(kSize)) != 0) GTEST_SKIP() << "no sparse file";
  SendFileWindow& window = StartSending(path, 330);
  EXPECT_EQ(window.BytesText(), "330 / " + std::to_string(kSize));
}

struct OpenRow {
  const char* name;
  bool link;
  bool chosen;
  bool exists;
  std::vector<DialogRecord> expected;
};

TEST_F(TransferTest, SendNeedsPort1AChosenAndExistingFile) {
  const DialogRecord chooser = DialogRecord::OpenFile("", kAllFilesFilter, kAllFilesExtension);
  const std::vector<OpenRow> rows = {
      {"no link",
       false,
       true,
       true,
       {DialogRecord::Message(kCreateSppLinkFirst, "", MessageIcon::kWarning)}},
      {"cancelled", true, false, true, {chooser}},
      {"missing file",
       true,
       true,
       false,
       {chooser, DialogRecord::Message(kFailedToOpenFile, "", MessageIcon::kError)}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    dialogs.Clear();
    app.port_open[1] = row.link;
    if (row.link) {
      dialogs.QueueFileName(row.chosen ? std::optional<std::string>(
                                             row.exists ? WriteFile(Pattern(1)) : PathOf("missing"))
                                       : std::nullopt);
    }
    transfers.SendFile();
    EXPECT_EQ(dialogs.records(), row.expected);
    EXPECT_EQ(host.shown, 0);
    EXPECT_EQ(app.transfer, nullptr);
  }
}

TEST_F(TransferTest, SaveNeedsALinkAndAWritableFile) {
  app.spp_state = 0;
  transfers.SaveFile();
  EXPECT_EQ(dialogs.records(),
            (std::vector{DialogRecord::Message(kCreateSppLinkFirst, "", MessageIcon::kWarning)}));
  app.spp_state = kSppIdle;
  dialogs.Clear();
  dialogs.QueueFileName(PathOf("no-such-folder/in.bin"));
  transfers.SaveFile();
  EXPECT_EQ(
      dialogs.records(),
      (std::vector{DialogRecord::SaveFile("", kAllFilesFilter, kAllFilesExtension, kAllFilesName),
                   DialogRecord::Message(kFailedToOpenFile, "", MessageIcon::kError)}));
  EXPECT_EQ(app.spp_state, kSppIdle);
}

std::vector<uint8_t> IncomingPayload(const std::vector<uint8_t>& data) {
  std::vector<uint8_t> payload(data.size() + 3);
  payload[0] = 1;
  payload[1] = static_cast<uint8_t>(data.size());
  payload[2] = static_cast<uint8_t>(data.size() >> 8);
  std::copy(data.begin(), data.end(), payload.begin() + 3);
  return payload;
}

TEST_F(TransferTest, ReceiveAppendsIncomingDataAndReplacesAnOlderFile) {
  const std::string path = PathOf("in.bin");
  std::ofstream(path, std::ios::binary) << std::string(5000, 'o');  // longer than what comes
  dialogs.QueueFileName(path);
  transfers.SaveFile();
  ReceiveFileWindow& window = *transfers.receive_window();
  EXPECT_EQ(app.spp_state, kSppReceiving);
  const auto data = Pattern(700);
  Advance(10);
  Module(PacketType::kIndication, Opcode::SPP_INCOMING_DATA, IncomingPayload(Slice(data, 0, 330)));
  Advance(1);
  Advance(999);
  Module(PacketType::kIndication, Opcode::SPP_INCOMING_DATA,
         IncomingPayload(Slice(data, 330, 330)));
  Module(PacketType::kIndication, Opcode::SPP_INCOMING_DATA, IncomingPayload(Slice(data, 660, 40)));
  Advance(1);
  EXPECT_EQ(window.BytesText(), "700");
  EXPECT_EQ(window.ElapsedText(), "1");
  EXPECT_TRUE(Lines().empty()) << "receiving shows no status lines";
  // Data for another port is not the file's.
  Module(PacketType::kIndication, Opcode::SPP_INCOMING_DATA, {2, 1, 0, 0x55});
  Advance(1);
  window.StopClicked();
  EXPECT_EQ(app.spp_state, kSppIdle);
  EXPECT_EQ(ReadBack(path), data);
}

TEST_F(TransferTest, TransparentReceiveStoresTheRawRuns) {
  app.TransparentMode = true;
  const std::string path = PathOf("raw.bin");
  dialogs.QueueFileName(path);
  transfers.SaveFile();
  const auto data = Pattern(9000);
  for (std::size_t at = 0; at < data.size(); at += 3000) {
    line.module().Write(data.data() + at, 3000);
    Advance(1);
  }
  EXPECT_EQ(transfers.receive_window()->BytesText(), "9000");
  transfers.receive_window()->StopClicked();
  EXPECT_EQ(ReadBack(path), data);
}

TEST_F(TransferTest, FailingReceiveWriteStopsWithAMessageNamingTheFile) {
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  dialogs.QueueFileName("/dev/full");
  transfers.SaveFile();
  dialogs.Clear();
  Module(PacketType::kIndication, Opcode::SPP_INCOMING_DATA, IncomingPayload(Pattern(40)));
  Advance(1);
  ASSERT_EQ(dialogs.records().size(), 1u);
  EXPECT_EQ(dialogs.records()[0].text, "Failed to write file /dev/full: No space left on device");
  EXPECT_EQ(dialogs.records()[0].caption, "Receive SPP File");
  EXPECT_EQ(app.spp_state, kSppIdle);
  EXPECT_FALSE(transfers.receive_window()->transfer().file.IsOpen());
  EXPECT_EQ(transfers.receive_window()->BytesText(), "0");
  // Later data are shown as usual, not written and not reported again.
  Module(PacketType::kIndication, Opcode::SPP_INCOMING_DATA, IncomingPayload(Pattern(40)));
  Advance(1);
  EXPECT_EQ(dialogs.records().size(), 1u);
  EXPECT_FALSE(Lines().empty());
}

}  // namespace
}  // namespace tarvo::smart::testing
