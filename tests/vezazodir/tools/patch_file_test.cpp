/*
 * Checks ListPatchFile, which walks a patch file field by field and writes one listing line per
 * field. It verifies each segment's MetaDataChk and CodeChk CRCs and the whole-file CheckSum, then
 * sets a PatchCheck result. Files come from BuildPatchFile, so a test can flip one byte, override
 * a length or cut the file, then compare the listing and the result. Corruptions must give
 * kCrcError, and short files must give kTruncated with a last line naming the field the file ended
 * in. A wrong PatchSize adds only an error line, and ReadPatchFile and the two message texts are
 * checked separately.
 */
#include "vezazodir/tools/patch_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "tests/support/hex.h"
#include "tests/vezazodir/tools/patch_builder.h"
#include "tests/vezazodir/tools/row_name.h"

namespace tarvo::vezazodir {
namespace {

using testing::BuildPatchFile;
using testing::Code;
using testing::TestPatch;
using testing::TestSegment;

// A software and a hardware segment; CRC values worked out independently of the code under test.
TestPatch TwoSegmentPatch() {
  // Type 1 is listed as SW Patch and type 0 as HW Patch, whose VarAddr is shown as ROMAddr.
  TestPatch patch;
  patch.segments = {TestSegment{1, 0x00201000, 0x00300000, Code(4, 0)},
                    TestSegment{0, 0x00202000, 0x00010400, Code(3, 0x50)}};
  return patch;
}

TEST(PatchFileTest, ListsEveryFieldOfAGoodFile) {
  const auto file = BuildPatchFile(TwoSegmentPatch());
  // Pins the builder's bytes, so the CRCs in the expected listing stay tied to a known 67-byte
  // file; its PatchSize 0x37 = 55 leaves out DescLen and the 10-byte description.
  ASSERT_EQ(file, testing::Bytes(
                      "37 00 00 00 01 00 02 00 0a 00 74 65 73 74 20 70 61 74 63 68 12 02 00 00 03 "
                      "00 00 00 01 00 10 20 00 00 00 30 00 04 00 fd c4 cb 60 00 07 0e 15 00 00 20 "
                      "20 00 00 04 01 00 03 00 7a a2 41 be 50 57 5e 7e 74"));
  const auto listing = ListPatchFile(file, "dir/fix.rpf");
  const std::vector<std::string> expected = {
      "PatchFile:           dir/fix.rpf",
      "PatchSize:           0x0037(55)",
      "FormatRev:           0x0001",
      "NumSegs:             0x0002",
      "Description(0x000a bytes):",
      "test patch",
      "FWRev:               0x00000212",
      "FWPRev:              0x00000003",
      "Segment 0:",
      "  Type:                SW Patch",
      "  RAMAddr:             0x00201000",
      "  VarAddr:             0x00300000",
      "  CodeLen:             0x0004 bytes",
      "  MetaDataChk:         0xc4fd - Ok",
      "  CodeChk:             0x60cb - Ok",
      "Segment 1:",
      "  Type:                HW Patch",
      "  RAMAddr:             0x00202000",
      "  ROMAddr:             0x00010400",
      "  CodeLen:             0x0003 bytes",
      "  MetaDataChk:         0xa27a - Ok",
      "  CodeChk:             0xbe41 - Ok",
      "  CheckSum:            0x747e - OK",
  };
  EXPECT_EQ(listing.lines, expected);
  EXPECT_EQ(listing.check, PatchCheck::kOk);
  EXPECT_EQ(listing.info.total_size, 55u);
  // The CheckSum occupies the file's last two bytes.
  EXPECT_EQ(listing.info.check_sum_offset, file.size() - 2);
}

struct Corruption {
  std::string name;
  std::size_t offset;  // byte flipped
  std::size_t line;    // listing line that reports it
  std::string text;
};

class PatchCorruptionTest : public ::testing::TestWithParam<Corruption> {};

TEST_P(PatchCorruptionTest, FlagsTheFieldAndFailsVerification) {
  auto file = BuildPatchFile(TwoSegmentPatch());
  file[GetParam().offset] ^= 0x01;
  const auto listing = ListPatchFile(file, "p.rpf");
  ASSERT_GT(listing.lines.size(), GetParam().line);
  // The listing shows the stored value with its verdict, not the recomputed one, which is why
  // flipping bit 0 of the CheckSum's low byte shows 0x747f.
  EXPECT_EQ(listing.lines[GetParam().line], GetParam().text);
  EXPECT_EQ(listing.check, PatchCheck::kCrcError);
  EXPECT_TRUE(listing.info.verification_failed);
}

INSTANTIATE_TEST_SUITE_P(
    Fields, PatchCorruptionTest,
    ::testing::Values(
        // CodeLen stays readable: flip the RAMAddr instead, which only MetaDataChk covers.
        Corruption{"segment-meta", 30, 13, "  MetaDataChk:         0xc4fd - Invalid CRC"},
        Corruption{"segment-code", 43, 14, "  CodeChk:             0x60cb - Invalid"},
        Corruption{"check-sum", 65, 22, "  CheckSum:            0x747f - Invalid"},
        // FWRev is covered by the CheckSum only.
        Corruption{"global-meta", 21, 22, "  CheckSum:            0x747e - Invalid"}),
    testing::RowName());

TEST(PatchFileTest, DescriptionIsNotCoveredByAnyCrc) {
  auto patch = TwoSegmentPatch();
  const auto original = BuildPatchFile(patch);
  auto file = original;
  file[12] = 'X';  // "teXt patch"
  const auto listing = ListPatchFile(file, "p.rpf");
  EXPECT_EQ(listing.check, PatchCheck::kOk);
  EXPECT_EQ(listing.lines[5], "teXt patch");
}

TEST(PatchFileTest, EmptyDescriptionPutsTheFirstSegmentAtOffset18) {
  auto patch = TwoSegmentPatch();
  patch.description.clear();
  const auto listing = ListPatchFile(BuildPatchFile(patch), "p.rpf");
  EXPECT_EQ(listing.check, PatchCheck::kOk);
  EXPECT_EQ(listing.lines[4], "Description(0x0000 bytes):");
  EXPECT_EQ(listing.lines[5], "");
  ASSERT_EQ(listing.info.segments.size(), 2u);
  // 8 header bytes, 2 for DescLen, no description, then 8 for FWRev and FWPRev.
  EXPECT_EQ(listing.info.segments[0].offset, 18u);
}

TEST(PatchFileTest, WrongPatchSizeIsReportedButDoesNotFailVerification) {
  auto patch = TwoSegmentPatch();
  patch.patch_size = 0x80000001;  // shown in decimal as an unsigned number
  // The builder writes this PatchSize before computing the CheckSum, so the CheckSum still matches
  // and only the size mismatch is reported, at the end of the listing.
  const auto listing = ListPatchFile(BuildPatchFile(patch), "p.rpf");
  EXPECT_EQ(listing.lines[1], "PatchSize:           0x80000001(2147483649)");
  EXPECT_EQ(listing.lines.back(), "Error: TotalPatchSize (55) != PatchSize (2147483649)");
  EXPECT_EQ(listing.check, PatchCheck::kOk);
}

// Files whose length fields point past their end: the listing stops at the first field that is not
// there, says where, and the file is refused. Every file is handed over as a vector of exactly its
// size, so a read past the end fails under AddressSanitizer.
struct Truncation {
  std::string name;
  std::vector<uint8_t> file;
  std::string last_line;
};

class PatchTruncationTest : public ::testing::TestWithParam<Truncation> {};

TEST_P(PatchTruncationTest, StopsAtTheEndOfTheFile) {
  const std::vector<uint8_t> exact(GetParam().file.begin(), GetParam().file.end());
  const auto listing = ListPatchFile(exact, "bad.rpf");
  EXPECT_EQ(listing.check, PatchCheck::kTruncated);
  EXPECT_EQ(listing.lines.back(), GetParam().last_line);
}

std::vector<uint8_t> Cut(std::vector<uint8_t> file, std::size_t size) {
  file.resize(size);
  return file;
}

// Overwrites a 16-bit little-endian field; for example, 0xFFFF at offset 8 makes DescLen 65535.
std::vector<uint8_t> WithField(std::vector<uint8_t> file, std::size_t offset, uint16_t value) {
  file[offset] = static_cast<uint8_t>(value & 0xFF);
  file[offset + 1] = static_cast<uint8_t>(value >> 8);
  return file;
}

// The 67-byte two-segment file that every truncation row starts from.
const std::vector<uint8_t> kGood = BuildPatchFile(TwoSegmentPatch());

// Each row names the field whose end lies past the file. The header with DescLen needs 10 bytes,
// so 9 fails, and FWRev and FWPRev end at byte 28, so 25 fails. NumSegs 0xFFFF leaves a Segment 2
// with only the 2 CheckSum bytes. Segment 0's code spans 43–46, so 45 fails, and the CheckSum
// needs byte 66.
INSTANTIATE_TEST_SUITE_P(
    Hostile, PatchTruncationTest,
    ::testing::Values(
        Truncation{"empty", {}, "Error: the file ends inside the header (after 0 bytes)"},
        Truncation{"short-header", Cut(kGood, 9),
                   "Error: the file ends inside the header (after 9 bytes)"},
        Truncation{"desc-len-past-end", WithField(kGood, 8, 0xFFFF),
                   "Error: the file ends inside the description (after 67 bytes)"},
        Truncation{"revisions-missing", Cut(kGood, 25),
                   "Error: the file ends inside FWRev and FWPRev (after 25 bytes)"},
        Truncation{"num-segs-past-end", WithField(kGood, 6, 0xFFFF),
                   "Error: the file ends inside the meta data of Segment 2 (after 67 bytes)"},
        Truncation{"code-len-past-end", WithField(kGood, 37, 0xFFFF),
                   "Error: the file ends inside the code of Segment 0 (after 67 bytes)"},
        Truncation{"code-cut", Cut(kGood, 45),
                   "Error: the file ends inside the code of Segment 0 (after 45 bytes)"},
        Truncation{"check-sum-missing", Cut(kGood, 66),
                   "Error: the file ends inside CheckSum (after 66 bytes)"}),
    testing::RowName());

TEST(PatchFileTest, ReadsFilesAndRefusesWhatCannotBeRead) {
  const auto dir =
      std::filesystem::temp_directory_path() / ("tarvo-patch-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const auto path = (dir / "p.rpf").string();
  {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(kGood.data()),
              static_cast<std::streamsize>(kGood.size()));
  }
  EXPECT_EQ(ReadPatchFile(path), kGood);
  EXPECT_EQ(ReadPatchFile((dir / "missing.rpf").string()), std::nullopt);
  // A directory path is refused just like a missing file.
  EXPECT_EQ(ReadPatchFile(dir.string()), std::nullopt);
  std::filesystem::remove_all(dir);
}

TEST(PatchFileTest, MessageTexts) {
  // These are the texts PatchDownload shows when a file cannot be opened or fails its CRC check.
  EXPECT_EQ(UnableToOpenPatchText("a.rpf"), "Unable to open patch file a.rpf for reading.");
  EXPECT_EQ(PatchCrcErrorText("a.rpf"), "CRC error in patch file a.rpf.");
}

}  // namespace
}  // namespace tarvo::vezazodir
