/*
 * Drives PatchDownload, which sends a listed ROM patch file to a module in framed packets, one per
 * confirmation, and reports the module's final status in one message. The fixture parses every
 * frame it is handed and checks its type and opcode. It keeps the payloads, so tests can compare
 * packet sizes and contents with the file BuildPatchFile produced. A download runs ShowContents or
 * Show to list the file, then Go to send the global meta data, then OnConfirm for each following
 * packet, while a FakeClock drives the one-second timeout. Tests check the final PatchState, the
 * message shown, and how often the core told the window to close.
 */
#include "vezazodir/tools/patch_download.h"

#include <gtest/gtest.h>

#include "platform/fakes/fake_clock.h"
#include "platform/fakes/fake_user_dialogs.h"
#include "proto/frame.h"
#include "tests/support/hex.h"
#include "tests/vezazodir/tools/patch_builder.h"
#include "tests/vezazodir/tools/row_name.h"

namespace tarvo::vezazodir {
namespace {

using namespace std::chrono_literals;
using platform::DialogRecord;
using platform::MessageIcon;
using testing::BuildPatchFile;
using testing::Code;
using testing::TestPatch;
using testing::TestSegment;

// Every download outcome is reported as one plain message with this title.
DialogRecord Plain(std::string_view text) {
  return DialogRecord::Message(text, "TarvoVezazodir", MessageIcon::kNone);
}

// The window around the core: records what it sends and whether it was told to close.
class PatchDownloadTest : public ::testing::Test {
 protected:
  PatchDownloadTest() {
    // Counts only closes the core asks for; a Close from the user does not reach this callback, as
    // ConfirmsWithoutADownloadAreIgnored shows.
    download_.SetCloseWindow([this] { ++closes_; });
  }

  bool Send(std::span<const uint8_t> frame) {
    // Refused frames are neither parsed nor recorded, so they never appear in payloads_ or
    // frames_.
    if (refuse_sends_ > 0) {
      --refuse_sends_;
      return false;
    }
    const auto parsed = proto::ParseFrame(frame);
    // Every frame must parse and carry type 0x52 with opcode 0x47; payloads_ keeps the bodies for
    // size checks and frames_ keeps the raw bytes.
    EXPECT_TRUE(parsed.has_value());
    EXPECT_EQ(parsed->type, 0x52);
    EXPECT_EQ(parsed->opcode, 0x47);
    payloads_.emplace_back(parsed->payload.begin(), parsed->payload.end());
    frames_.emplace_back(frame.begin(), frame.end());
    return true;
  }

  // Plays a module that answers 1 to every packet and 0 to the CheckSum packet.
  void RunToTheEnd() {
    download_.Go();
    // Answers 0 once the CheckSum packet is out and 1 before that; the guard stops a run that
    // never leaves kDownloading.
    for (int guard = 0; guard < 1000 && download_.state() == PatchState::kDownloading; ++guard) {
      download_.OnConfirm(download_.CheckSumSent() ? 0 : 1);
    }
  }

  std::vector<std::size_t> PayloadSizes() const {
    std::vector<std::size_t> sizes;
    for (const auto& p : payloads_) sizes.push_back(p.size());
    return sizes;
  }

  platform::FakeClock clock_;
  platform::FakeUserDialogs dialogs_;
  // Declared after clock_ and dialogs_, so both exist before the download is built and outlive it.
  PatchDownload download_{[this](std::span<const uint8_t> f) { return Send(f); }, clock_, dialogs_};
  std::vector<std::vector<uint8_t>> payloads_;
  std::vector<std::vector<uint8_t>> frames_;
  int refuse_sends_ = 0;
  int closes_ = 0;
};

TEST_F(PatchDownloadTest, FirstPacketIsTheGlobalMetaDataFrame) {
  TestPatch patch;
  patch.segments = {TestSegment{1, 0x11223344, 0x55667788, Code(2)}};
  const auto file = BuildPatchFile(patch);
  ASSERT_TRUE(download_.ShowContents(file, "p.rpf"));
  download_.Go();
  // 16 bytes: PatchSize, FormatRev, NumSegs, FWRev, FWPRev; no DescLen, no description.
  ASSERT_EQ(frames_.size(), 1u);
  // The payload is the file's first eight bytes followed directly by FWRev 0x212 and FWPRev 3 in
  // little-endian order; the DescLen field and description at byte 8 onward are left out.
  EXPECT_EQ(testing::Hex(frames_[0].data(), frames_[0].size()),
            "02 52 47 10 00 A9 " + testing::Hex(file.data(), 8) + " 12 02 00 00 03 00 00 00 03");
}

struct Cutting {
  std::string name;
  TestPatch patch;
  std::vector<std::size_t> sizes;  // payload sizes, global meta data and CheckSum included
};

class PatchCuttingTest : public PatchDownloadTest, public ::testing::WithParamInterface<Cutting> {};

TEST_P(PatchCuttingTest, SendsSegmentsInWholePacketsFromTheFile) {
  const auto file = BuildPatchFile(GetParam().patch);
  ASSERT_TRUE(download_.ShowContents(file, "p.rpf"));
  RunToTheEnd();
  EXPECT_EQ(PayloadSizes(), GetParam().sizes);
  EXPECT_EQ(download_.state(), PatchState::kDownloaded);
  EXPECT_EQ(dialogs_.records(), std::vector{Plain("The patch is down loaded!")});
  EXPECT_EQ(closes_, 1);

  // Together the packets after the first hold the segments and the CheckSum exactly as the file
  // does, and each segment's meta data starts a packet.
  std::vector<uint8_t> stream;
  // Payload 0 is skipped because the file holds the global meta data split around the description.
  for (std::size_t i = 1; i < payloads_.size(); ++i) {
    stream.insert(stream.end(), payloads_[i].begin(), payloads_[i].end());
  }
  // 8 bytes of PatchSize, FormatRev and NumSegs, 2 of DescLen, the description, then 8 of FWRev
  // and FWPRev: the first segment starts 18 bytes plus the description length into the file.
  const std::size_t segments_at = 18 + GetParam().patch.description.size();
  EXPECT_EQ(stream, std::vector<uint8_t>(file.begin() + static_cast<std::ptrdiff_t>(segments_at),
                                         file.end()));
}

// Segments share addresses but get seeds 0, 1, 2 and so on, so their code differs and bytes sent
// from the wrong segment are caught.
TestPatch WithSegments(std::vector<std::size_t> code_lengths, std::string description = "d") {
  TestPatch patch;
  patch.description = std::move(description);
  uint8_t seed = 0;
  for (const auto n : code_lengths) patch.segments.push_back({1, 0x1000, 0x2000, Code(n, seed++)});
  return patch;
}

// Each segment adds 15 bytes of meta data, and packets hold at most 333 bytes. 15 + 318 fills one
// packet, 319 leaves 1 byte over, and 1015 bytes split into 333, 333, 333 and 16. A new segment
// does not join the previous segment's last packet, and in every row the 2-byte CheckSum goes
// alone.
INSTANTIATE_TEST_SUITE_P(
    Segments, PatchCuttingTest,
    ::testing::Values(Cutting{"no-segments", WithSegments({}), {16, 2}},
                      Cutting{"code-len-0", WithSegments({0}), {16, 15, 2}},
                      Cutting{"code-318-fills-one-packet", WithSegments({318}), {16, 333, 2}},
                      Cutting{"code-319-needs-a-second", WithSegments({319}), {16, 333, 1, 2}},
                      Cutting{"long-code", WithSegments({1000}), {16, 333, 333, 333, 16, 2}},
                      Cutting{"empty-description", WithSegments({5}, ""), {16, 20, 2}},
                      Cutting{
                          "two-segments-never-share", WithSegments({3, 319}), {16, 18, 333, 1, 2}}),
    testing::RowName());

struct StatusCase {
  std::string name;
  uint8_t status;
  PatchState state;
  std::string message;
};

class PatchStatusTest : public PatchDownloadTest,
                        public ::testing::WithParamInterface<StatusCase> {};

TEST_P(PatchStatusTest, EndsWithItsMessage) {
  // With one 10-byte segment, the second confirm answers the segment packet before any CheckSum is
  // sent.
  ASSERT_TRUE(download_.ShowContents(BuildPatchFile(WithSegments({10})), "p.rpf"));
  download_.Go();
  download_.OnConfirm(1);
  // Status 0 ends the download as done even here, 0x80 to 0x87 each add their reason, and the
  // other values tested give the bare failure text.
  download_.OnConfirm(GetParam().status);
  EXPECT_EQ(download_.state(), GetParam().state);
  EXPECT_EQ(dialogs_.records(), std::vector{Plain(GetParam().message)});
  EXPECT_EQ(closes_, 1);
  // The timer is off: neither a confirm nor time passing does anything more.
  download_.OnConfirm(1);
  clock_.Advance(5s);
  EXPECT_EQ(dialogs_.records().size(), 1u);
  // Only the global meta data and the segment were ever sent.
  EXPECT_EQ(payloads_.size(), 2u);
}

INSTANTIATE_TEST_SUITE_P(
    Statuses, PatchStatusTest,
    ::testing::Values(
        StatusCase{"s00", 0x00, PatchState::kDownloaded, "The patch is down loaded!"},
        StatusCase{"s80", 0x80, PatchState::kFailed,
                   "The patch down load failed.\nNot enough info to continue download \n(a "
                   "\"global\" or \"segment\" meta data group appears to be split)."},
        StatusCase{"s81", 0x81, PatchState::kFailed,
                   "The patch down load failed.\nNot enough resources to continue download."},
        StatusCase{"s82", 0x82, PatchState::kFailed, "The patch down load failed.\nPatch too big."},
        StatusCase{"s83", 0x83, PatchState::kFailed,
                   "The patch down load failed.\nUnsupported Patch format revision."},
        StatusCase{"s84", 0x84, PatchState::kFailed,
                   "The patch down load failed.\nPatch not applicable to firmware in device."},
        StatusCase{"s85", 0x85, PatchState::kFailed,
                   "The patch down load failed.\nPatch CRC check failed."},
        StatusCase{"s86", 0x86, PatchState::kFailed,
                   "The patch down load failed.\nPatch NVS validation failed."},
        StatusCase{"s87", 0x87, PatchState::kFailed,
                   "The patch down load failed.\nRAMAddr or VarAddr out of RAM area."},
        StatusCase{"s02-unknown", 0x02, PatchState::kFailed, "The patch down load failed."},
        StatusCase{"s88-unknown", 0x88, PatchState::kFailed, "The patch down load failed."},
        StatusCase{"sFF-unknown", 0xFF, PatchState::kFailed, "The patch down load failed."}),
    testing::RowName());

TEST_F(PatchDownloadTest, StatusOneAfterTheCheckSumFails) {
  ASSERT_TRUE(download_.ShowContents(BuildPatchFile(WithSegments({4})), "p.rpf"));
  download_.Go();
  download_.OnConfirm(1);  // segment
  download_.OnConfirm(1);  // CheckSum
  ASSERT_TRUE(download_.CheckSumSent());
  download_.OnConfirm(1);  // nothing left
  // 16 for the global meta data, 15 + 4 for the segment, and 2 for the CheckSum.
  EXPECT_EQ(PayloadSizes(), (std::vector<std::size_t>{16, 19, 2}));
  // Asking for more after the CheckSum counts as a failure, with the bare text.
  EXPECT_EQ(download_.state(), PatchState::kFailed);
  EXPECT_EQ(dialogs_.records(), std::vector{Plain("The patch down load failed.")});
}

TEST_F(PatchDownloadTest, TimesOutOneSecondAfterEachSend) {
  ASSERT_TRUE(download_.ShowContents(BuildPatchFile(WithSegments({4})), "p.rpf"));
  download_.Go();
  // The timer starts with the first packet Go sends.
  clock_.Advance(999ms);
  download_.OnConfirm(1);  // just in time: the next packet restarts the timer
  clock_.Advance(999ms);
  EXPECT_TRUE(dialogs_.records().empty());
  // Exactly 1000 ms after the last send, the timeout fires, closes the window and shows its own
  // reason.
  clock_.Advance(1ms);
  EXPECT_EQ(download_.state(), PatchState::kFailed);
  EXPECT_EQ(dialogs_.records(),
            std::vector{Plain("The patch down load failed.\nTimeout detected.")});
  EXPECT_EQ(closes_, 1);
  download_.OnConfirm(1);  // late: ignored
  EXPECT_EQ(payloads_.size(), 2u);
}

TEST_F(PatchDownloadTest, ConfirmsWithoutADownloadAreIgnored) {
  download_.OnConfirm(0);  // no window
  ASSERT_TRUE(download_.ShowContents(BuildPatchFile(WithSegments({4})), "p.rpf"));
  download_.OnConfirm(1);  // listed, not started
  download_.Go();
  download_.Close();  // the user closes the window halfway
  download_.OnConfirm(1);
  clock_.Advance(2s);
  // Only Go's global meta data went out, and two seconds pass with no timeout message, so Close
  // also stopped the timer.
  EXPECT_EQ(payloads_.size(), 1u);
  EXPECT_TRUE(dialogs_.records().empty());
  EXPECT_EQ(closes_, 0);
}

TEST_F(PatchDownloadTest, GoDuringADownloadDoesNotRestartIt) {
  ASSERT_TRUE(download_.ShowContents(BuildPatchFile(WithSegments({4})), "p.rpf"));
  EXPECT_TRUE(download_.CanGo());
  download_.Go();
  EXPECT_FALSE(download_.CanGo());
  // A second Go while downloading sends nothing, so the next confirm yields the segment packet
  // right after the first.
  download_.Go();
  download_.OnConfirm(1);
  EXPECT_EQ(PayloadSizes(), (std::vector<std::size_t>{16, 19}));
}

TEST_F(PatchDownloadTest, RefusedSendsEndTheDownload) {
  ASSERT_TRUE(download_.ShowContents(BuildPatchFile(WithSegments({4})), "p.rpf"));
  // Refusing the very first send, inside Go, gives the text ending in "!"; refusing a later one,
  // inside OnConfirm, gives the one ending in ".".
  refuse_sends_ = 1;
  download_.Go();
  EXPECT_EQ(dialogs_.records(), std::vector{Plain("The patch down load failed!")});
  EXPECT_EQ(download_.state(), PatchState::kFailed);

  dialogs_.Clear();
  ASSERT_TRUE(download_.ShowContents(BuildPatchFile(WithSegments({4})), "p.rpf"));
  download_.Go();
  refuse_sends_ = 1;
  download_.OnConfirm(1);
  EXPECT_EQ(dialogs_.records(), std::vector{Plain("The patch down load failed.")});
  EXPECT_EQ(download_.state(), PatchState::kFailed);
  clock_.Advance(2s);  // no timer left running
  EXPECT_EQ(dialogs_.records().size(), 1u);
}

TEST_F(PatchDownloadTest, FilesThatFailTheListingAreNeverSent) {
  auto bad_crc = BuildPatchFile(WithSegments({4}));
  bad_crc[20] ^= 0xFF;  // FWRev: the CheckSum fails
  // Once ShowContents refuses a file, Go sends nothing and the window is told to close.
  EXPECT_FALSE(download_.ShowContents(bad_crc, "bad.rpf"));
  download_.Go();
  auto truncated = BuildPatchFile(WithSegments({4}));
  // Dropping the last byte cuts the CheckSum short.
  truncated.resize(truncated.size() - 1);
  EXPECT_FALSE(download_.ShowContents(truncated, "short.rpf"));
  download_.Go();
  EXPECT_FALSE(download_.Show("/nonexistent/none.rpf"));
  download_.Go();
  EXPECT_TRUE(payloads_.empty());
  // Each refused file closes the window once, including the one that cannot be opened.
  EXPECT_EQ(closes_, 3);
  EXPECT_EQ(dialogs_.records(),
            (std::vector{Plain("CRC error in patch file bad.rpf."),
                         Plain("Patch file short.rpf is truncated: it ends before the end of the "
                               "patch."),
                         Plain("Unable to open patch file /nonexistent/none.rpf for reading.")}));
  EXPECT_TRUE(download_.StatusLines().empty());  // a file that cannot be opened lists nothing
}

TEST_F(PatchDownloadTest, ChooseFileUsesThePatchDialog) {
  dialogs_.QueueFileName("x.rpf");
  // ChooseFile returns the queued name and records the dialog's title, filter list and default
  // pattern.
  EXPECT_EQ(PatchDownload::ChooseFile(dialogs_), "x.rpf");
  EXPECT_EQ(dialogs_.records(),
            std::vector{DialogRecord::OpenFile(
                "Open Patch File", "Brakk ROM Patch files (*.rpf)|*.rpf|All files (*.*)|*.*",
                "*.patch")});
}

}  // namespace
}  // namespace tarvo::vezazodir
