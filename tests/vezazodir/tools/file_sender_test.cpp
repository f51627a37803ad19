/*
 * Exercises FileSender, which reads a file in 340-byte chunks and hands each chunk to a send
 * callback. Up to four chunks are queued when the window is shown, and each OnTxDone credit adds
 * one more. The fixture plays the transmit queue through Send, collecting chunk sizes and bytes.
 * It also uses one FakeClock as both clocks, so tests can move time and observe the half-second
 * label updates and the final rate message. Each test calls Open, then Shown, then gives credits,
 * while SetFinished and SetChanged record the outcome and every distinct caption.
 */
#include "vezazodir/tools/file_sender.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "platform/fakes/fake_clock.h"
#include "platform/fakes/fake_user_dialogs.h"

namespace tarvo::vezazodir {
namespace {

using namespace std::chrono_literals;
using platform::DialogRecord;
using platform::MessageIcon;

// The message shown for a file that cannot be opened, an empty file, or a read that comes up
// short.
DialogRecord ReadError() {
  return DialogRecord::Message("Error reading file - file might be used by another program",
                               "Error", MessageIcon::kError);
}

// The end-of-transfer summary; `kbytes` is the whole-number rate a test expects, e.g. 97 for
// 100000 bytes sent with no time passing (100000 / 1024, truncated).
DialogRecord Rate(int kbytes) {
  return DialogRecord::Message("Overall transfer rate: " + std::to_string(kbytes) + " KByte/sec",
                               "TarvoVezazodir", MessageIcon::kNone);
}

class FileSenderTest : public ::testing::Test {
 protected:
  FileSenderTest() {
    // Each test gets its own directory named by process id and test name, so consecutive or
    // parallel tests don't share data.bin.
    dir_ = std::filesystem::temp_directory_path() /
           ("tarvo-send-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir_);
    sender_.SetFinished([this](SendResult r) { results_.push_back(r); });
    sender_.SetChanged([this] {
      // Records a caption only when it differs from the last one, so captions_ holds each distinct
      // step once and the percentage test can count them.
      if (captions_.empty() || captions_.back() != sender_.Caption()) {
        captions_.push_back(sender_.Caption());
      }
    });
  }
  ~FileSenderTest() override { std::filesystem::remove_all(dir_); }

  std::string MakeFile(std::size_t size) {
    content_.resize(size);
    // A position-dependent pattern, so reordered, dropped or duplicated chunks make sent_ differ
    // from content_; the i >> 9 term shifts it every 512 bytes so it doesn't simply repeat every
    // 256.
    for (std::size_t i = 0; i < size; ++i) content_[i] = static_cast<uint8_t>(i * 31 + (i >> 9));
    const auto path = (dir_ / "data.bin").string();
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(content_.data()),
              static_cast<std::streamsize>(content_.size()));
    return path;
  }

  bool Send(std::span<const uint8_t> chunk) {
    // Refuses exactly one chunk because the flag clears itself; a refused chunk is not recorded,
    // so a resend appears once, not twice.
    if (refuse_next_) {
      refuse_next_ = false;
      return false;
    }
    chunks_.push_back(chunk.size());
    sent_.insert(sent_.end(), chunk.begin(), chunk.end());
    return true;
  }

  // Opens and shows the window for `path`.
  void Start(const std::string& path) {
    ASSERT_TRUE(sender_.Open(path));
    EXPECT_TRUE(sender_.Running());
    sender_.Shown();
  }

  // Writes every queued chunk, one TxDone each, until the transfer ends.
  void DrainAll() {
    // The guard bounds the loop if the sender never leaves Running; the largest file here needs
    // only 291 credits after the first four chunks.
    for (int guard = 0; guard < 1000000 && sender_.Running(); ++guard) sender_.OnTxDone();
  }

  std::filesystem::path dir_;
  std::vector<uint8_t> content_;
  platform::FakeClock clock_;
  platform::FakeUserDialogs dialogs_;
  // Declared after clock_ and dialogs_, so both are constructed before the sender and destroyed
  // after it.
  FileSender sender_{[this](std::span<const uint8_t> c) { return Send(c); }, clock_, clock_,
                     dialogs_};
  std::vector<std::size_t> chunks_;
  std::vector<uint8_t> sent_;
  std::vector<SendResult> results_;
  std::vector<std::string> captions_;
  bool refuse_next_ = false;
};

TEST_F(FileSenderTest, ChunksAndCredits) {
  struct Row {
    const char* name;
    std::size_t size;
    std::vector<std::size_t> at_start;  // chunks queued when the window is shown
    std::size_t total_chunks;
    int rate;  // no time passes: the size in KiB
  };
  // With no time passing the rate is the size divided by 1024, truncated: 1361 gives 1, 100000
  // gives 97. 100000 bytes take 294 full chunks plus one of 40 bytes, 295 in all.
  const Row rows[] = {
      {"one-byte", 1, {1}, 1, 0},
      {"341-is-340-and-1", 341, {340, 1}, 2, 0},
      {"1360-queued-at-once", 1360, {340, 340, 340, 340}, 4, 1},
      {"1361-needs-a-credit", 1361, {340, 340, 340, 340}, 5, 1},
      {"large", 100000, {340, 340, 340, 340}, 295, 97},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    chunks_.clear();
    sent_.clear();
    results_.clear();
    dialogs_.Clear();
    Start(MakeFile(row.size));
    EXPECT_EQ(chunks_, row.at_start);
    // Files of at most four chunks (1360 bytes) are fully queued by Shown, so they end without any
    // credit.
    const bool finished_at_once = row.size <= 1360;
    EXPECT_EQ(sender_.Running(), !finished_at_once);
    const std::size_t before = chunks_.size();
    if (!finished_at_once) {
      sender_.OnTxDone();  // one credit: exactly one chunk
      EXPECT_EQ(chunks_.size(), before + 1);
    }
    DrainAll();
    EXPECT_EQ(chunks_.size(), row.total_chunks);
    EXPECT_EQ(sent_, content_);  // unchanged, in order
    EXPECT_EQ(results_, std::vector{SendResult::kDone});
    EXPECT_EQ(dialogs_.records(), std::vector{Rate(row.rate)});
    EXPECT_EQ(sender_.Caption(), "Sending File  100%");
    EXPECT_EQ(sender_.BytesDone(), row.size);
    // Closing the window lets the next row Open a fresh file with the same sender.
    sender_.Closed();
  }
}

TEST_F(FileSenderTest, OverallRateInWholeSeconds) {
  struct Row {
    const char* name;
    platform::Millis start, duration;
    int rate;
  };
  // The rate is whole KiB over whole elapsed seconds: 10 / 4 gives 2, under one second gives the
  // full 10, and 1500 ms to 4999 ms spans counter seconds 1 to 4, so 10 / 3 gives 3.
  const Row rows[] = {
      {"10-KiB-in-4-s", 0ms, 4000ms, 2},
      {"10-KiB-in-under-1-s", 0ms, 999ms, 10},
      {"whole-seconds-of-the-counter", 1500ms, 3499ms, 3},  // from second 1 to second 4
  };
  const auto path = MakeFile(10240);
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    // A fresh clock, dialogs and sender per row, so each row's clock begins at its own start time.
    platform::FakeClock clock(row.start);
    platform::FakeUserDialogs dialogs;
    FileSender sender([](std::span<const uint8_t>) { return true; }, clock, clock, dialogs);
    ASSERT_TRUE(sender.Open(path));
    sender.Shown();
    clock.Advance(row.duration);
    while (sender.Running()) sender.OnTxDone();
    EXPECT_EQ(dialogs.records(), std::vector{Rate(row.rate)});
  }
}

TEST_F(FileSenderTest, LabelsEveryHalfSecond) {
  // 34000 bytes is exactly 100 chunks of 340, so each chunk is one percent and the four queued at
  // Shown give 4%.
  Start(MakeFile(34000));  // 100 chunks
  EXPECT_EQ(sender_.Caption(), "Sending File  4%");
  EXPECT_EQ(sender_.RateLabel(), "Transfer rate: 0 KByte/sec");
  EXPECT_EQ(sender_.AmountLabel(), "( 0 bytes / ?? bytes )");
  EXPECT_EQ(sender_.RemainingLabel(), "Time Remaining: >999 minutes");
  EXPECT_EQ(sender_.TotalLabel(), "Time Total: >999 minutes");

  clock_.Advance(500ms);  // same second as the start: no estimate yet
  EXPECT_EQ(sender_.RateLabel(), "Transfer rate: 2 KByte/sec");  // 1360 × 2 / 1024
  EXPECT_EQ(sender_.AmountLabel(), "( 1360 bytes / 34000 bytes )");
  EXPECT_EQ(sender_.RemainingLabel(), "Time Remaining: >999 minutes");
  EXPECT_EQ(sender_.TotalLabel(), "Time Total: >999 minutes");

  // 46 credits plus the four initial chunks make 50 chunks, 17000 bytes; the rate counts only the
  // 15640 bytes sent since the previous update.
  for (int i = 0; i < 46; ++i) sender_.OnTxDone();  // half the file
  clock_.Advance(500ms);
  EXPECT_EQ(sender_.RateLabel(), "Transfer rate: 30 KByte/sec");  // 15640 × 2 / 1024
  EXPECT_EQ(sender_.AmountLabel(), "( 17000 bytes / 34000 bytes )");
  // The estimates appear once the whole-second counter has moved: 17000 bytes in one second
  // projects two seconds for 34000, one of them left.
  EXPECT_EQ(sender_.TotalLabel(), "Time Total: 0 min 02 sec");
  EXPECT_EQ(sender_.RemainingLabel(), "Time Remaining: 0 min 01 sec");

  clock_.Advance(500ms);  // nothing sent in this half second
  // The rate label reflects only the last half second, not the average.
  EXPECT_EQ(sender_.RateLabel(), "Transfer rate: 0 KByte/sec");
  EXPECT_EQ(sender_.Caption(), "Sending File  50%");
}

TEST_F(FileSenderTest, CaptionChangesOnlyWithTheWholePercentage) {
  Start(MakeFile(100000));
  DrainAll();
  // 294 chunks, but the caption goes through each whole percentage once.
  ASSERT_EQ(captions_.size(), 101u);
  // Index p holds p%, so the caption rose one whole percentage at a time with none skipped or
  // repeated.
  for (int p = 0; p <= 100; ++p)
    EXPECT_EQ(captions_[p], "Sending File  " + std::to_string(p) + "%");
}

TEST_F(FileSenderTest, EmptyFileShowsTheErrorThenTheRate) {
  // An empty file still ends as done: no chunk is sent, the read error is shown, then a rate of 0.
  Start(MakeFile(0));
  EXPECT_TRUE(chunks_.empty());
  EXPECT_EQ(dialogs_.records(), (std::vector{ReadError(), Rate(0)}));
  EXPECT_EQ(results_, std::vector{SendResult::kDone});
  EXPECT_FALSE(sender_.Running());
}

TEST_F(FileSenderTest, FileThatCannotBeOpenedShowsTheError) {
  // Open fails before any transfer starts, so only the error appears and no rate message follows.
  EXPECT_FALSE(sender_.Open((dir_ / "missing").string()));
  EXPECT_FALSE(sender_.Running());
  EXPECT_EQ(dialogs_.records(), std::vector{ReadError()});
}

TEST_F(FileSenderTest, ReadFailureIsAFailedTransferNotAFinishedOne) {
  const auto path = MakeFile(5000);
  Start(path);
  std::filesystem::resize_file(path, 2000);  // another program cuts the file short
  sender_.OnTxDone();                        // 1360..1700: still there
  sender_.OnTxDone();                        // 1700..2040: 40 bytes missing
  // The four initial chunks plus the one full chunk read before the cut; the short chunk is not
  // sent.
  EXPECT_EQ(chunks_.size(), 5u);
  EXPECT_EQ(dialogs_.records(), std::vector{ReadError()});  // no overall rate
  EXPECT_EQ(results_, std::vector{SendResult::kFailed});
  EXPECT_FALSE(sender_.Running());
  // After the failure, further credits send nothing.
  sender_.OnTxDone();
  EXPECT_EQ(chunks_.size(), 5u);
}

TEST_F(FileSenderTest, ChunkTheQueueRefusedIsOfferedAgain) {
  Start(MakeFile(3000));
  ASSERT_EQ(chunks_.size(), 4u);
  // The fifth chunk is the first one offered on a credit, since Shown already queued four.
  refuse_next_ = true;
  sender_.OnTxDone();  // the fifth chunk is refused and kept
  EXPECT_EQ(chunks_.size(), 4u);
  EXPECT_TRUE(sender_.Running());
  DrainAll();
  EXPECT_EQ(sent_, content_);  // nothing lost, nothing twice
  EXPECT_EQ(results_, std::vector{SendResult::kDone});
}

TEST_F(FileSenderTest, CancelStopsReading) {
  Start(MakeFile(100000));
  // Cancelling right after Shown leaves the four initial chunks as the only ones sent and shows no
  // rate message.
  sender_.Cancel();
  EXPECT_EQ(results_, std::vector{SendResult::kCancelled});
  EXPECT_FALSE(sender_.Running());
  sender_.OnTxDone();
  EXPECT_EQ(chunks_.size(), 4u);
  clock_.Advance(500ms);  // the last update stops the timer
  EXPECT_FALSE(clock_.NextDue().has_value());
  EXPECT_TRUE(dialogs_.records().empty());
}

TEST_F(FileSenderTest, SizesBeyond32Bits) {
  const auto path = (dir_ / "sparse.bin").string();
  { std::ofstream create(path, std::ios::binary); }
  std::error_code error;
  std::filesystem::resize_file(path, uint64_t{1} << 40, error);  // 1 TiB, sparse
  // If the filesystem refuses the resize, the test is skipped rather than failed.
  if (error) GTEST_SKIP() << "no sparse files here: " << error.message();
  Start(path);
  clock_.Advance(1500ms);
  EXPECT_EQ(sender_.FileSize(), uint64_t{1} << 40);
  // The total prints in full beyond 32 bits, and 1360 of 2^40 bytes truncates to 0%.
  EXPECT_EQ(sender_.AmountLabel(), "( 1360 bytes / 1099511627776 bytes )");
  EXPECT_EQ(sender_.Caption(), "Sending File  0%");
  // At 1360 bytes in 1.5 s, the projection for a terabyte is over the 999-minute cap.
  EXPECT_EQ(sender_.TotalLabel(), "Time Total: >999 minutes");
  // Cancel ends the transfer before the fixture removes the file.
  sender_.Cancel();
}

TEST_F(FileSenderTest, ChooseFileOffersEveryFile) {
  // A queued nullopt plays a dismissed dialog, and ChooseFile passes that through as nullopt.
  dialogs_.QueueFileName(std::nullopt);
  EXPECT_EQ(FileSender::ChooseFile(dialogs_), std::nullopt);
}

}  // namespace
}  // namespace tarvo::vezazodir
