// The panel's patch file: loading and cutting through the dialogs, "Patch Now" against the
// simulator's module model in-process, and the download's ends with scripted confirms.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "proto/panel_patch_packets.h"
#include "sim/scenario/scenario.h"
#include "smart/module/setup_machine.h"
#include "smart/ui/panel_patch.h"
#include "tests/smart/panel_fixture.h"
#include "tests/vezazodir/tools/patch_builder.h"

namespace tarvo::smart::testing {
namespace {

using platform::DialogRecord;
using platform::MessageIcon;
using proto::Opcode;
using proto::PacketType;
using tarvo::testing::BuildPatchFile;
using tarvo::testing::Code;
using tarvo::testing::TestPatch;

TestPatch WithCode(std::vector<std::size_t> code_lengths) {
  TestPatch patch;
  uint8_t seed = 3;
  for (const auto n : code_lengths) patch.segments.push_back({1, 0x1000, 0x2000, Code(n, seed++)});
  return patch;
}

std::vector<std::size_t> Lengths(const std::vector<std::vector<uint8_t>>& packets) {
  std::vector<std::size_t> lengths;
  for (const auto& packet : packets) lengths.push_back(packet.size());
  return lengths;
}

class PatchTest : public PanelFixture {
 protected:
  PatchTest() {
    dir_ = std::filesystem::temp_directory_path() /
           ("tvsmart-patch-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir_);
  }
  ~PatchTest() override { std::filesystem::remove_all(dir_); }

  std::string Write(const char* name, const std::vector<uint8_t>& bytes) {
    const std::string path = (dir_ / name).string();
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    return path;
  }

  /// The WRITE_ROM_PATCH payloads the panel wrote since the last call.
  std::vector<std::vector<uint8_t>> PatchRequests() {
    std::vector<std::vector<uint8_t>> out;
    for (const auto& frame : Sent()) {
      if (frame.opcode == +Opcode::WRITE_ROM_PATCH) out.push_back(frame.payload);
    }
    return out;
  }

  PanelPatch patch{app};
  std::filesystem::path dir_;
};

struct CutRow {
  const char* name;
  std::vector<std::size_t> code;
  std::vector<std::size_t> lengths;
};

TEST_F(PatchTest, LoadingCutsTheFileIntoThePanelsPackets) {
  const std::vector<CutRow> rows = {
      {"one segment of 400", {400}, {16, 333, 84}},
      {"two segments of 10", {10, 10}, {16, 52}},
      // Meta data that would start at 326..332 bytes moves to the next packet whole.
      {"meta data at 326", {311, 10}, {16, 326, 27}},
      {"meta data at 332", {317, 10}, {16, 332, 27}},
      {"meta data at 325 fills the packet", {310, 10}, {16, 340, 12}},
      {"ten packets, the most", {2981}, {16, 333, 333, 333, 333, 333, 333, 333, 333, 334}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const auto file = BuildPatchFile(WithCode(row.code));
    ASSERT_TRUE(patch.LoadPatch(Write("p.rpf", file)));
    EXPECT_EQ(Lengths(app.PatchPackets), row.lengths);
    for (const auto& packet : app.PatchPackets) EXPECT_LE(packet.size(), 340u);
    // Packet 0 and everything after the description, in order, nothing else.
    std::vector<uint8_t> joined;
    for (const auto& packet : app.PatchPackets) {
      joined.insert(joined.end(), packet.begin(), packet.end());
    }
    const std::size_t desc_len = file[8] | file[9] << 8;
    std::vector<uint8_t> expected(file.begin(), file.begin() + 8);
    expected.insert(expected.end(), file.begin() + static_cast<std::ptrdiff_t>(10 + desc_len),
                    file.end());
    EXPECT_EQ(joined, expected);
  }
  EXPECT_TRUE(dialogs.records().empty());
}

TEST_F(PatchTest, DescriptionDoesNotChangeThePackets) {
  TestPatch described = WithCode({50, 60});
  described.description = std::string(3000, 'd');
  TestPatch bare = described;
  bare.description.clear();
  ASSERT_TRUE(patch.LoadPatch(Write("a.rpf", BuildPatchFile(described))));
  const auto with_text = app.PatchPackets;
  ASSERT_TRUE(patch.LoadPatch(Write("b.rpf", BuildPatchFile(bare))));
  EXPECT_EQ(app.PatchPackets, with_text);
}

TEST_F(PatchTest, PatchNeedingMoreThanTenPacketsIsRefusedAndTheOldOneStays) {
  ASSERT_TRUE(patch.LoadPatch(Write("small.rpf", BuildPatchFile(WithCode({10})))));
  const auto before = app.PatchPackets;
  EXPECT_FALSE(patch.LoadPatch(Write("big.rpf", BuildPatchFile(WithCode({2982})))));
  EXPECT_EQ(
      dialogs.records(),
      (std::vector{DialogRecord::Message(proto::kPanelPatchTooBigText, "", MessageIcon::kError)}));
  EXPECT_EQ(app.PatchPackets, before);
  EXPECT_EQ(patch.path(), (dir_ / "small.rpf").string());
}

TEST_F(PatchTest, SelectPatchThroughTheDialog) {
  const std::string path = Write("p.rpf", BuildPatchFile(WithCode({10})));
  dialogs.QueueFileName(std::nullopt);
  EXPECT_EQ(patch.SelectPatch(), "");
  EXPECT_FALSE(app.PatchLoaded());
  dialogs.QueueFileName((dir_ / "missing.rpf").string());
  EXPECT_EQ(patch.SelectPatch(), "");
  dialogs.QueueFileName(path);
  EXPECT_EQ(patch.SelectPatch(), path);
  EXPECT_TRUE(app.PatchLoaded());
  const DialogRecord chooser = DialogRecord::OpenFile("", kPatchFilter, kPatchExtension);
  EXPECT_EQ(dialogs.records(),
            (std::vector{chooser, chooser,
                         DialogRecord::Message(kPatchMissing, "", MessageIcon::kError), chooser}));
}

TEST_F(PatchTest, PatchNowWithoutAPatchAsksForOne) {
  ConnectQuiet();
  const uint8_t operation = app.CurrentOperation;
  dialogs.QueueFileName(std::nullopt);
  patch.SelectPatch();
  dialogs.Clear();
  patch.PatchNow();
  EXPECT_EQ(dialogs.records(),
            (std::vector{DialogRecord::Message(kSelectPatchFirst, "", MessageIcon::kWarning)}));
  EXPECT_TRUE(SentBytes().empty());
  EXPECT_EQ(app.CurrentOperation, operation);
}

TEST_F(PatchTest, FileEndingInsideTheGlobalMetaDataLoadsNothing) {
  ASSERT_TRUE(patch.LoadPatch(Write("good.rpf", BuildPatchFile(WithCode({10})))));
  EXPECT_FALSE(patch.LoadPatch(Write("cut.rpf", {1, 2, 3, 4, 5})));
  EXPECT_FALSE(app.PatchLoaded());
  ASSERT_EQ(dialogs.records().size(), 1u);
}

struct EndRow {
  const char* name;
  std::vector<uint8_t> statuses;  // the module's answer to each packet in turn
  std::size_t requests;           // WRITE_ROM_PATCH sent in all
  uint8_t operation_after;
  bool stopped_line;
};

TEST_F(PatchTest, DownloadEndsAsTheModuleAnswers) {
  const std::vector<EndRow> rows = {
      {"all taken", {1, 1, 0}, 3, 0, false},
      {"error status", {1, 0x85}, 2, 250, false},
      // A status 1 to the CheckSum packet: nothing stale goes out after it.
      {"asks past the end", {1, 1, 1}, 3, 250, true},
  };
  ConnectQuiet();
  ASSERT_TRUE(patch.LoadPatch(Write("p.rpf", BuildPatchFile(WithCode({400})))));
  ASSERT_EQ(app.PatchPackets.size(), 3u);
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    app.CurrentOperation = 0;
    patch.PatchNow();
    EXPECT_EQ(app.CurrentOperation, 250);
    for (const uint8_t status : row.statuses) {
      Module(PacketType::kConfirm, Opcode::WRITE_ROM_PATCH, {status});
      Advance(1);
    }
    const auto requests = PatchRequests();
    EXPECT_EQ(requests.size(), row.requests);
    for (std::size_t i = 0; i < requests.size(); ++i) EXPECT_EQ(requests[i], app.PatchPackets[i]);
    EXPECT_EQ(app.CurrentOperation, row.operation_after);
    const auto lines = Lines();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), std::string(kPatchPastLastPacket)),
              row.stopped_line ? 1 : 0);
  }
}

TEST_F(PatchTest, PatchNowCompletesAgainstTheModuleModel) {
  auto scenario = sim::ParseScenario(
      R"({ "module": { "name": "Tarvo Sim", "address": "00:11:22:33:44:55", "pin": "0000",
           "firmware": "0212" }, "devices": [] })",
      "patch test");
  SimOnLine sim(line.module(), std::move(scenario), clock);
  sim.module().PowerOn();
  ASSERT_TRUE(app.Connect({}, Borrow(line.host())));
  for (int i = 0; i < 20000 && app.CurrentOperation != 43; ++i) Advance(1);
  ASSERT_EQ(app.CurrentOperation, 43);
  app.CurrentOperation = 0;
  Lines();

  TestPatch made = WithCode({400, 120, 700});
  made.fwp_rev = 0x0000000B;
  ASSERT_TRUE(patch.LoadPatch(Write("p.rpf", BuildPatchFile(made))));
  patch.PatchNow();
  for (int i = 0; i < 2000 && app.CurrentOperation != 0; ++i) Advance(1);
  EXPECT_EQ(app.CurrentOperation, 0);
  EXPECT_EQ(app.PatchPacketIndex, 0u);
  const auto lines = Lines();
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back(), "Write ROM Patch, 0x00");
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "Write ROM Patch, 0x01"),
            static_cast<std::ptrdiff_t>(app.PatchPackets.size() - 1));
  EXPECT_EQ(sim.module().context().patch.applied_revision(), 0x0Bu);
  EXPECT_EQ(sim.module().context().patch.applied_segments(), 3u);
}

}  // namespace
}  // namespace tarvo::smart::testing
