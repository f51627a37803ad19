// ROM patch download: both programs' cuttings of the same file are taken packet by packet (status
// 1) and end with status 0; every failure status comes where its check applies.
#include <gtest/gtest.h>

#include "proto/status_codes.h"
#include "sim/model/patch_assembler.h"
#include "tests/proto/patch_cuts.h"
#include "tests/sim/sim_host.h"
#include "tests/vezazodir/tools/patch_builder.h"

namespace tarvo::sim::testing {
namespace {

using proto::Opcode;
using tarvo::testing::BuildPatchFile;
using tarvo::testing::CutLikePanel;
using tarvo::testing::CutLikeWorkbench;
using tarvo::testing::TestPatch;
using tarvo::testing::TestSegment;

std::vector<uint8_t> Code(std::size_t n, uint8_t seed) {
  std::vector<uint8_t> code(n);
  for (std::size_t i = 0; i < n; ++i) code[i] = static_cast<uint8_t>(seed + i * 7);
  return code;
}

TestPatch TwoSegments() {
  TestPatch patch;
  patch.segments = {TestSegment{1, 0x00200000, 0x00200400, Code(400, 1)},
                    TestSegment{0, 0x00201000, 0x00010000, Code(10, 9)}};
  return patch;
}

// The statuses of the confirms, one per packet.
std::vector<uint8_t> Download(SimHost& host, const std::vector<std::vector<uint8_t>>& packets) {
  std::vector<uint8_t> statuses;
  for (const auto& packet : packets) {
    const Frame confirm = host.Confirm(Opcode::WRITE_ROM_PATCH, packet);
    EXPECT_EQ(confirm.payload.size(), 1u);
    statuses.push_back(confirm.payload.empty() ? 0xFF : confirm.payload[0]);
    if (statuses.back() != 1) break;
  }
  return statuses;
}

std::vector<uint8_t> NextThenDone(std::size_t packets) {
  std::vector<uint8_t> statuses(packets, 1);
  statuses.back() = 0;
  return statuses;
}

TEST(PatchCutting, PanelCutMatchesItsKnownPacketSizes) {
  TestPatch one;
  one.segments = {TestSegment{1, 0x00200000, 0x00200000, Code(400, 3)}};
  std::vector<std::size_t> sizes;
  for (const auto& packet : CutLikePanel(BuildPatchFile(one))) sizes.push_back(packet.size());
  EXPECT_EQ(sizes, (std::vector<std::size_t>{16, 333, 84}));
  TestPatch two;
  two.segments = {TestSegment{1, 0x00200000, 0x00200000, Code(10, 1)},
                  TestSegment{1, 0x00200000, 0x00200000, Code(10, 2)}};
  EXPECT_EQ(CutLikePanel(BuildPatchFile(two))[1].size(), 52u);
}

struct CutCase {
  const char* name;
  std::vector<std::vector<uint8_t>> (*cut)(std::span<const uint8_t>);
};

class BothCuttings : public ::testing::TestWithParam<CutCase> {};

TEST_P(BothCuttings, EveryPacketIsTakenAndTheLastEndsTheDownload) {
  SimHost host;
  const auto packets = GetParam().cut(BuildPatchFile(TwoSegments()));
  EXPECT_EQ(Download(host, packets), NextThenDone(packets.size()));
  EXPECT_EQ(host.ctx().patch.applied_revision(), 3u);
  EXPECT_EQ(host.ctx().patch.applied_segments(), 2);
  // A second download of the same file starts afresh.
  EXPECT_EQ(Download(host, packets), NextThenDone(packets.size()));
}

TEST_P(BothCuttings, EmptySegmentAndEmptyPatchAreFine) {
  SimHost host;
  TestPatch patch;
  patch.segments = {TestSegment{0, 0x00200000, 0, {}}};
  const auto packets = GetParam().cut(BuildPatchFile(patch));
  EXPECT_EQ(Download(host, packets), NextThenDone(packets.size()));
  const auto none = GetParam().cut(BuildPatchFile(TestPatch{}));
  EXPECT_EQ(Download(host, none), NextThenDone(none.size()));
}

TEST_P(BothCuttings, DescriptionDoesNotMatter) {
  SimHost host;
  TestPatch patch = TwoSegments();
  patch.description = std::string(300, 'd');
  const auto packets = GetParam().cut(BuildPatchFile(patch));
  EXPECT_EQ(Download(host, packets), NextThenDone(packets.size()));
}

INSTANTIATE_TEST_SUITE_P(Tools, BothCuttings,
                         ::testing::Values(CutCase{"workbench", CutLikeWorkbench},
                                           CutCase{"control-panel", CutLikePanel}),
                         RowName<CutCase>);

struct FailCase {
  const char* name;
  void (*spoil)(TestPatch& patch, std::vector<uint8_t>& file, PatchLimits& limits);
  uint8_t status;
};

class Refusals : public ::testing::TestWithParam<FailCase> {};

TEST_P(Refusals, DownloadStopsWithTheStatusOfTheFailedCheck) {
  TestPatch patch = TwoSegments();
  PatchLimits limits;
  std::vector<uint8_t> file;
  GetParam().spoil(patch, file, limits);
  if (file.empty()) file = BuildPatchFile(patch);
  PatchAssembler assembler(limits);
  uint8_t last = 1;
  for (const auto& packet : CutLikeWorkbench(file)) {
    last = assembler.Take(packet);
    if (last != proto::status::kPatchNext) break;
  }
  EXPECT_EQ(last, GetParam().status);
  EXPECT_FALSE(assembler.in_progress()) << "the next packet starts a new download";
}

INSTANTIATE_TEST_SUITE_P(
    Checks, Refusals,
    ::testing::Values(
        FailCase{"code-crc",
                 [](TestPatch& p, std::vector<uint8_t>& f, PatchLimits&) {
                   f = BuildPatchFile(p);
                   f[f.size() - 10] ^= 0x01;  // a code byte of the second segment
                 },
                 proto::status::kPatchCrc},
        FailCase{"file-checksum",
                 [](TestPatch& p, std::vector<uint8_t>& f, PatchLimits&) {
                   f = BuildPatchFile(p);
                   f.back() ^= 0x40;
                 },
                 proto::status::kPatchCrc},
        FailCase{"meta-data-crc",
                 [](TestPatch& p, std::vector<uint8_t>& f, PatchLimits&) {
                   f = BuildPatchFile(p);
                   f[18 + p.description.size() + 11] ^= 0x01;  // MetaDataChk of segment 0
                 },
                 proto::status::kPatchCrc},
        FailCase{"format-revision",
                 [](TestPatch& p, std::vector<uint8_t>&, PatchLimits& l) {
                   l.format_rev = 2;
                   p.format_rev = 1;
                 },
                 proto::status::kPatchFormatRevision},
        FailCase{"firmware-revision",
                 [](TestPatch& p, std::vector<uint8_t>&, PatchLimits& l) {
                   l.fw_rev = 300;
                   p.fw_rev = 212;
                 },
                 proto::status::kPatchNotApplicable},
        FailCase{"ram-address",
                 [](TestPatch& p, std::vector<uint8_t>&, PatchLimits& l) {
                   l.ram_start = 0x00200000;
                   l.ram_end = 0x002001FF;
                   p.segments[1].ram_addr = 0x00300000;
                 },
                 proto::status::kPatchAddressRange},
        FailCase{"variable-address",
                 [](TestPatch& p, std::vector<uint8_t>&, PatchLimits& l) {
                   l.ram_start = 0x00200000;
                   l.ram_end = 0x0020FFFF;
                   p.segments[0].var_addr = 0x00100000;
                 },
                 proto::status::kPatchAddressRange},
        FailCase{"too-big",
                 [](TestPatch&, std::vector<uint8_t>&, PatchLimits& l) { l.max_code_bytes = 405; },
                 proto::status::kPatchTooBig},
        FailCase{"too-many-segments",
                 [](TestPatch&, std::vector<uint8_t>&, PatchLimits& l) { l.max_segments = 1; },
                 proto::status::kPatchNoResources}),
    RowName<FailCase>);

TEST(PatchSplit, MetaDataSplitBetweenPacketsIsRefused) {
  const PatchLimits limits;
  PatchAssembler assembler(limits);
  const std::vector<uint8_t> file = BuildPatchFile(TwoSegments());
  const auto packets = CutLikeWorkbench(file);
  // The first segment's meta data cut after 10 bytes.
  EXPECT_EQ(assembler.Take(packets[0]), proto::status::kPatchNext);
  EXPECT_EQ(assembler.Take(std::vector<uint8_t>(packets[1].begin(), packets[1].begin() + 10)),
            proto::status::kPatchSplitMetaData);
  EXPECT_EQ(assembler.Take(std::vector<uint8_t>(10, 0)), proto::status::kPatchSplitMetaData)
      << "a new download needs the 16 global bytes";
}

TEST(PatchSplit, BytesAfterTheCheckSumAreRefused) {
  const PatchLimits limits;
  PatchAssembler assembler(limits);
  auto packets = CutLikeWorkbench(BuildPatchFile(TwoSegments()));
  packets.back().push_back(0);
  uint8_t last = 1;
  for (const auto& packet : packets) last = assembler.Take(packet);
  EXPECT_EQ(last, proto::status::kPatchSplitMetaData);
}

TEST(PatchChain, StatusOtherThanOneStopsAndTheModuleIsReadyForANewDownload) {
  SimHost host;
  host.ctx().config.patch.fw_rev = 100;  // the limits are the module's configuration
  const auto packets = CutLikePanel(BuildPatchFile(TwoSegments()));
  EXPECT_EQ(Download(host, packets), (std::vector<uint8_t>{0x84}));
  host.ctx().config.patch.fw_rev.reset();
  EXPECT_EQ(Download(host, packets), NextThenDone(packets.size()));
}

}  // namespace
}  // namespace tarvo::sim::testing
