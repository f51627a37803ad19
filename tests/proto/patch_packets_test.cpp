// Both programs' rules for cutting a patch file into WRITE_ROM_PATCH payloads, side by side over
// the same files: the workbench's (a segment's meta data starts a packet) and the control panel's
// (segments back to back, at most 10 packets of at most 340 bytes).
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "proto/panel_patch_packets.h"
#include "proto/patch_file.h"
#include "proto/patch_packets.h"
#include "tests/proto/patch_cuts.h"
#include "tests/vezazodir/tools/patch_builder.h"

namespace tarvo::proto {
namespace {

using testing::BuildPatchFile;
using testing::Code;
using testing::CutLikeWorkbench;
using testing::TestPatch;

TestPatch WithCode(std::vector<std::size_t> code_lengths, std::string description = "test patch") {
  TestPatch patch;
  patch.description = std::move(description);
  uint8_t seed = 1;
  for (const auto n : code_lengths) patch.segments.push_back({1, 0x1000, 0x2000, Code(n, seed++)});
  return patch;
}

std::vector<std::size_t> Lengths(const std::vector<std::vector<uint8_t>>& packets) {
  std::vector<std::size_t> lengths;
  for (const auto& packet : packets) lengths.push_back(packet.size());
  return lengths;
}

std::vector<std::size_t> Lengths(const PanelPatchPackets& packets) {
  std::vector<std::size_t> lengths;
  for (std::size_t i = 0; i < packets.count; ++i) lengths.push_back(packets.lengths[i]);
  return lengths;
}

// What every cut must send after packet 0: the file from the first segment on, unchanged.
std::vector<uint8_t> SegmentsAndCheckSum(const std::vector<uint8_t>& file) {
  const std::size_t desc_len = file[8] | file[9] << 8;
  return {file.begin() + static_cast<std::ptrdiff_t>(18 + desc_len), file.end()};
}

struct Cutting {
  std::string name;
  TestPatch patch;
  std::vector<std::size_t> workbench;
  std::vector<std::size_t> panel;  // empty: the panel refuses the file
};

class PatchCuttingTest : public ::testing::TestWithParam<Cutting> {};

TEST_P(PatchCuttingTest, EachProgramCutsTheFileByItsRule) {
  const auto file = BuildPatchFile(GetParam().patch);
  EXPECT_TRUE(ParsePatchFile(file).verified());

  const auto workbench = CutLikeWorkbench(file);
  EXPECT_EQ(Lengths(workbench), GetParam().workbench);

  PanelPatchPackets panel;
  const PanelPatchCut result = CutPatchForPanel(file, panel);
  if (GetParam().panel.empty()) {
    EXPECT_EQ(result, PanelPatchCut::kTooManyPackets);
    EXPECT_FALSE(panel.loaded());
    return;
  }
  ASSERT_EQ(result, PanelPatchCut::kLoaded);
  EXPECT_EQ(Lengths(panel), GetParam().panel);
  for (std::size_t i = panel.count; i < kPanelPatchPacketCount; ++i) EXPECT_EQ(panel.lengths[i], 0);

  // Both send the same global meta data and, behind it, the same bytes.
  EXPECT_EQ(std::vector<uint8_t>(panel.Packet(0).begin(), panel.Packet(0).end()), workbench[0]);
  std::vector<uint8_t> workbench_rest, panel_rest;
  for (std::size_t i = 1; i < workbench.size(); ++i) {
    workbench_rest.insert(workbench_rest.end(), workbench[i].begin(), workbench[i].end());
  }
  for (std::size_t i = 1; i < panel.count; ++i) {
    panel_rest.insert(panel_rest.end(), panel.Packet(i).begin(), panel.Packet(i).end());
  }
  EXPECT_EQ(workbench_rest, SegmentsAndCheckSum(file));
  EXPECT_EQ(panel_rest, SegmentsAndCheckSum(file));
}

// Panel: 15 meta bytes + 318 code fill packet 1 to 333; eight packets of 333 code bytes and one of
// 332 plus the CheckSum are the most that 10 packets hold: 318 + 7 * 333 + 332 = 2981 code bytes.
INSTANTIATE_TEST_SUITE_P(
    Files, PatchCuttingTest,
    ::testing::Values(
        Cutting{"one_segment_of_400", WithCode({400}), {16, 333, 82, 2}, {16, 333, 84}},
        Cutting{"two_segments_of_10", WithCode({10, 10}), {16, 25, 25, 2}, {16, 52}},
        Cutting{"no_segments", WithCode({}), {16, 2}, {16, 2}},
        Cutting{"empty_description", WithCode({400}, ""), {16, 333, 82, 2}, {16, 333, 84}},
        Cutting{"long_description",
                WithCode({400}, std::string(3000, 'd')),
                {16, 333, 82, 2},
                {16, 333, 84}},
        Cutting{"ten_packets_exactly",
                WithCode({2981}),
                {16, 333, 333, 333, 333, 333, 333, 333, 333, 332, 2},
                {16, 333, 333, 333, 333, 333, 333, 333, 333, 334}},
        Cutting{"one_byte_more_than_ten_packets_hold",
                WithCode({2982}),
                {16, 333, 333, 333, 333, 333, 333, 333, 333, 333, 2},
                {}},
        // The next segment's 15 meta data bytes still fit behind 325 bytes (340 exactly) ...
        Cutting{"meta_data_fits_behind_325", WithCode({310, 3}), {16, 325, 18, 2}, {16, 340, 5}},
        // ... but would end beyond byte 340 behind 326 to 332: they start the next packet whole.
        Cutting{"meta_data_behind_326", WithCode({311, 3}), {16, 326, 18, 2}, {16, 326, 20}},
        Cutting{"meta_data_behind_329", WithCode({314, 3}), {16, 329, 18, 2}, {16, 329, 20}},
        Cutting{"meta_data_behind_332", WithCode({317, 3}), {16, 332, 18, 2}, {16, 332, 20}},
        Cutting{"meta_data_behind_333", WithCode({318, 3}), {16, 333, 18, 2}, {16, 333, 20}}),
    [](const auto& row) { return row.param.name; });

TEST(PanelPatchCutTest, ARefusedFileLeavesTheLoadedPatchAlone) {
  PanelPatchPackets packets;
  ASSERT_EQ(CutPatchForPanel(BuildPatchFile(WithCode({10, 10})), packets), PanelPatchCut::kLoaded);
  const PanelPatchPackets before = packets;
  EXPECT_EQ(CutPatchForPanel(BuildPatchFile(WithCode({5000})), packets),
            PanelPatchCut::kTooManyPackets);
  EXPECT_EQ(packets.lengths, before.lengths);
  EXPECT_EQ(packets.bytes, before.bytes);
  EXPECT_EQ(packets.count, before.count);
}

TEST(PanelPatchCutTest, ASmallerPatchClearsThePacketsOfTheLargerOneBeforeIt) {
  PanelPatchPackets packets;
  ASSERT_EQ(CutPatchForPanel(BuildPatchFile(WithCode({1000})), packets), PanelPatchCut::kLoaded);
  ASSERT_EQ(packets.count, 5u);
  ASSERT_EQ(CutPatchForPanel(BuildPatchFile(WithCode({10})), packets), PanelPatchCut::kLoaded);
  EXPECT_EQ(Lengths(packets), (std::vector<std::size_t>{16, 27}));
  EXPECT_EQ(packets.lengths[2], 0);
}

// A file that ends early is cut as far as it goes; one that ends before the 16 global bytes are
// complete loads nothing.
struct Truncation {
  std::string name;
  std::size_t keep;  // bytes of the two-segment file (10 and 10 code bytes, no description)
  PanelPatchCut result;
  std::vector<std::size_t> lengths;
};

class PanelTruncationTest : public ::testing::TestWithParam<Truncation> {};

TEST_P(PanelTruncationTest, CutsAsFarAsTheFileGoes) {
  auto file = BuildPatchFile(WithCode({10, 10}, ""));
  ASSERT_EQ(file.size(), 18u + 25 + 25 + 2);
  file.resize(GetParam().keep);
  PanelPatchPackets packets;
  packets.lengths[0] = 99;  // an earlier patch
  EXPECT_EQ(CutPatchForPanel(file, packets), GetParam().result);
  EXPECT_EQ(Lengths(packets), GetParam().lengths);
}

INSTANTIATE_TEST_SUITE_P(
    Files, PanelTruncationTest,
    ::testing::Values(Truncation{"empty", 0, PanelPatchCut::kNoGlobalMetaData, {}},
                      Truncation{"inside_desc_len", 9, PanelPatchCut::kNoGlobalMetaData, {}},
                      Truncation{"inside_revisions", 17, PanelPatchCut::kNoGlobalMetaData, {}},
                      Truncation{"global_bytes_only", 18, PanelPatchCut::kLoaded, {16}},
                      Truncation{"inside_meta_data", 25, PanelPatchCut::kLoaded, {16, 7}},
                      Truncation{"inside_code", 38, PanelPatchCut::kLoaded, {16, 20}},
                      Truncation{"inside_check_sum", 69, PanelPatchCut::kLoaded, {16, 51}}),
    [](const auto& row) { return row.param.name; });

}  // namespace
}  // namespace tarvo::proto
