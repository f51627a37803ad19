// tarvo patch and tarvo sdp as users call them: files and arguments in, exact text and exit code
// out.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "tests/support/run_program.h"
#include "tests/vezazodir/tools/patch_builder.h"
#include "tests/vezazodir/tools/row_name.h"

namespace tarvo::cli {
namespace {

using testing::RunProgram;

struct Golden {
  std::string name;
  std::vector<std::string> args;  // "{dir}" stands for the folder of the test's patch files
  int exit_code;
  std::string out;
  std::string err;
};

void PrintTo(const Golden& g, std::ostream* os) {
  *os << g.name;
}

// Patch files every row can use: a good two-segment file, the same with a bad CheckSum, one cut
// short inside its second segment's meta data, and one too big for the control panel's 10 packets.
class PatchFiles {
 public:
  PatchFiles() {
    dir_ = std::filesystem::temp_directory_path() / ("tarvo-golden-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir_);
    testing::TestPatch patch;
    patch.segments = {testing::TestSegment{1, 0x00201000, 0x00300000, testing::Code(4, 0)},
                      testing::TestSegment{0, 0x00202000, 0x00010400, testing::Code(3, 0x50)}};
    auto good = testing::BuildPatchFile(patch);
    Write("good.rpf", good);
    auto bad = good;
    bad.back() ^= 0xFF;
    Write("bad-crc.rpf", bad);
    // A description that would clear the terminal, start a line of its own and open a control
    // sequence; the CRCs do not cover it, so the file passes its checks.
    patch.description = "\x1b[2J\n- OK\x9b";
    Write("hostile.rpf", testing::BuildPatchFile(patch));
    good.resize(50);
    Write("short.rpf", good);
    patch.segments = {testing::TestSegment{1, 0x00201000, 0x00300000, testing::Code(3000, 0)}};
    Write("big.rpf", testing::BuildPatchFile(patch));
  }
  ~PatchFiles() { std::filesystem::remove_all(dir_); }
  std::string dir() const { return dir_.string(); }

 private:
  void Write(const char* name, const std::vector<uint8_t>& bytes) {
    std::ofstream out(dir_ / name, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
  }
  std::filesystem::path dir_;
};

std::string Replace(std::string text, const std::string& dir) {
  for (std::size_t at; (at = text.find("{dir}")) != std::string::npos;) text.replace(at, 5, dir);
  return text;
}

class TarvoToolsGolden : public ::testing::TestWithParam<Golden> {
 protected:
  static void SetUpTestSuite() { files_ = new PatchFiles; }
  static void TearDownTestSuite() {
    delete files_;
    files_ = nullptr;
  }
  static PatchFiles* files_;
};

PatchFiles* TarvoToolsGolden::files_ = nullptr;

TEST_P(TarvoToolsGolden, ExactOutput) {
  const std::string dir = files_->dir();
  std::vector<std::string> argv{TARVO_BINARY};
  for (const auto& a : GetParam().args) argv.push_back(Replace(a, dir));
  const auto result = RunProgram(argv);
  EXPECT_EQ(result.exit_code, GetParam().exit_code) << result.err;
  if (GetParam().out != "*") {
    EXPECT_EQ(result.out, Replace(GetParam().out, dir));
  }
  if (GetParam().err != "*") {
    EXPECT_EQ(result.err, Replace(GetParam().err, dir));
  }
}

const std::string kListing =
    "PatchSize:           0x0037(55)\n"
    "FormatRev:           0x0001\n"
    "NumSegs:             0x0002\n"
    "Description(0x000a bytes):\n"
    "test patch\n"
    "FWRev:               0x00000212\n"
    "FWPRev:              0x00000003\n"
    "Segment 0:\n"
    "  Type:                SW Patch\n"
    "  RAMAddr:             0x00201000\n"
    "  VarAddr:             0x00300000\n"
    "  CodeLen:             0x0004 bytes\n"
    "  MetaDataChk:         0xc4fd - Ok\n"
    "  CodeChk:             0x60cb - Ok\n"
    "Segment 1:\n"
    "  Type:                HW Patch\n"
    "  RAMAddr:             0x00202000\n"
    "  ROMAddr:             0x00010400\n"
    "  CodeLen:             0x0003 bytes\n"
    "  MetaDataChk:         0xa27a - Ok\n"
    "  CodeChk:             0xbe41 - Ok\n";

INSTANTIATE_TEST_SUITE_P(
    Patch, TarvoToolsGolden,
    ::testing::Values(
        Golden{"info-good",
               {"patch", "info", "{dir}/good.rpf"},
               0,
               "PatchFile:           {dir}/good.rpf\n" + kListing +
                   "  CheckSum:            0x747e - OK\n",
               ""},
        Golden{"info-description-controls-escaped",
               {"patch", "info", "{dir}/hostile.rpf"},
               0,
               "PatchFile:           {dir}/hostile.rpf\n" +
                   kListing.substr(0, kListing.find("test patch\n")) + "\\x1B[2J\\x0A- OK\\x9B\n" +
                   kListing.substr(kListing.find("test patch\n") + 11) +
                   "  CheckSum:            0x747e - OK\n",
               ""},
        Golden{"info-crc-error",
               {"patch", "info", "{dir}/bad-crc.rpf"},
               1,
               "PatchFile:           {dir}/bad-crc.rpf\n" + kListing +
                   "  CheckSum:            0x8b7e - Invalid\n",
               "TarvoVezazodir: CRC error in patch file {dir}/bad-crc.rpf.\n"},
        Golden{"info-truncated",
               {"patch", "info", "{dir}/short.rpf"},
               1,
               "*",
               "TarvoVezazodir: Patch file {dir}/short.rpf is truncated: it ends before the end "
               "of the patch.\n"},
        Golden{"info-missing",
               {"patch", "info", "{dir}/none.rpf"},
               1,
               "",
               "TarvoVezazodir: Unable to open patch file {dir}/none.rpf for reading.\n"},
        Golden{"packets-good",
               {"patch", "packets", "{dir}/good.rpf"},
               0,
               "37 00 00 00 01 00 02 00 12 02 00 00 03 00 00 00\n"
               "01 00 10 20 00 00 00 30 00 04 00 FD C4 CB 60 00 07 0E 15\n"
               "00 00 20 20 00 00 04 01 00 03 00 7A A2 41 BE 50 57 5E\n"
               "7E 74\n",
               "TarvoVezazodir: The patch is down loaded!\n"},
        Golden{"packets-refused",
               {"patch", "packets", "{dir}/bad-crc.rpf"},
               1,
               "",
               "TarvoVezazodir: CRC error in patch file {dir}/bad-crc.rpf.\n"},
        // The control panel's cut: segments back to back, nothing verified.
        Golden{"packets-panel",
               {"patch", "packets", "--panel", "{dir}/bad-crc.rpf"},
               0,
               "37 00 00 00 01 00 02 00 12 02 00 00 03 00 00 00\n"
               "01 00 10 20 00 00 00 30 00 04 00 FD C4 CB 60 00 07 0E 15 00 00 20 20 00 00 04 01 "
               "00 03 00 7A A2 41 BE 50 57 5E 7E 8B\n",
               ""},
        Golden{"packets-panel-too-big",
               {"patch", "packets", "--panel", "{dir}/big.rpf"},
               1,
               "",
               "TVSmart: The patch file needs more than 10 packets and cannot be loaded.\n"},
        Golden{"packets-panel-missing",
               {"patch", "packets", "--panel", "{dir}/none.rpf"},
               1,
               "",
               "TVSmart: Failed to open configuration file.\n"}),
    testing::RowName());

// Every page as it first shows, then the edge cases of the port, the name and the boxes.
INSTANTIATE_TEST_SUITE_P(
    Sdp, TarvoToolsGolden,
    ::testing::Values(
        Golden{"serial-port",
               {"sdp", "serial-port"},
               0,
               "02 52 31 4C 00 CF 01 22 44 47 00 00 00 0A 00 00 00 00 01 00 35 03 19 01 11 04 00 "
               "35 0C 35 03 19 00 01 35 05 19 03 00 08 01 05 00 35 03 19 02 10 06 00 35 09 09 6E "
               "65 09 6A 00 09 00 01 09 00 35 08 35 06 19 01 11 09 00 01 00 01 25 05 43 4F 4D 31 "
               "00 03\n",
               ""},
        Golden{"headset",
               {"sdp", "headset"},
               0,
               "02 52 31 56 00 D9 01 22 44 51 00 00 00 0A 00 00 00 00 01 00 35 06 19 08 11 19 03 "
               "12 04 00 35 0C 35 03 19 00 01 35 05 19 03 00 08 01 05 00 35 03 19 02 10 06 00 35 "
               "09 09 6E 65 09 6A 00 09 00 01 09 00 35 08 35 06 19 08 11 09 00 01 00 01 25 08 48 "
               "65 61 64 73 65 74 00 02 03 28 00 03\n",
               ""},
        Golden{"headset-gateway",
               {"sdp", "headset-gateway"},
               0,
               "02 52 31 58 00 DB 01 22 44 53 00 00 00 0A 00 00 00 00 01 00 35 06 19 12 11 19 03 "
               "12 04 00 35 0C 35 03 19 00 01 35 05 19 03 00 08 01 05 00 35 03 19 02 10 06 00 35 "
               "09 09 6E 65 09 6A 00 09 00 01 09 00 35 08 35 06 19 08 11 09 00 01 00 01 25 0E 56 "
               "6F 69 63 65 20 47 61 74 65 77 61 79 00 03\n",
               ""},
        Golden{"handsfree",
               {"sdp", "handsfree"},
               0,
               "02 52 31 59 00 DC 01 22 44 54 00 00 00 0A 00 00 00 00 01 00 35 06 19 1E 11 19 03 "
               "12 04 00 35 0C 35 03 19 00 01 35 05 19 03 00 08 01 05 00 35 03 19 02 10 06 00 35 "
               "09 09 6E 65 09 6A 00 09 00 01 09 00 35 08 35 06 19 1E 11 09 01 01 00 01 25 0A 48 "
               "61 6E 64 73 66 72 65 65 00 11 03 09 00 00 03\n",
               ""},
        Golden{"handsfree-gateway",
               {"sdp", "handsfree-gateway"},
               0,
               "02 52 31 61 00 E4 01 22 44 5C 00 00 00 0A 00 00 00 00 01 00 35 06 19 1F 11 19 03 "
               "12 04 00 35 0C 35 03 19 00 01 35 05 19 03 00 08 01 05 00 35 03 19 02 10 06 00 35 "
               "09 09 6E 65 09 6A 00 09 00 01 09 00 35 08 35 06 19 1E 11 09 01 01 00 01 25 0E 56 "
               "6F 69 63 65 20 67 61 74 65 77 61 79 00 01 03 08 01 11 03 09 09 00 03\n",
               ""},
        Golden{"dun",
               {"sdp", "dun"},
               0,
               "02 52 31 5E 00 E1 01 22 44 59 00 00 00 0A 00 00 00 00 01 00 35 03 19 03 11 04 00 "
               "35 0C 35 03 19 00 01 35 05 19 03 00 08 01 05 00 35 03 19 02 10 06 00 35 09 09 6E "
               "65 09 6A 00 09 00 01 09 00 35 08 35 06 19 03 11 09 00 01 00 01 25 13 44 69 61 6C "
               "2D 75 70 20 4E 65 74 77 6F 72 6B 69 6E 67 00 05 03 28 00 03\n",
               ""},
        Golden{"fax",
               {"sdp", "fax"},
               0,
               "02 52 31 5E 00 E1 01 22 44 59 00 00 00 0A 00 00 00 00 01 00 35 06 19 11 11 19 04 "
               "12 04 00 35 0C 35 03 19 00 01 35 05 19 03 00 08 01 05 00 35 03 19 02 10 06 00 35 "
               "09 09 6E 65 09 6A 00 09 00 01 09 00 35 08 35 06 19 11 11 09 00 01 00 01 25 04 46 "
               "61 78 00 02 03 28 00 03 03 28 00 04 03 28 00 05 03 28 00 03\n",
               ""},
        Golden{"opp-server",
               {"sdp", "opp-server"},
               0,
               "02 52 31 63 00 E6 01 22 44 5E 00 00 00 0A 00 00 00 00 01 00 35 03 19 05 11 04 00 "
               "35 11 35 03 19 00 01 35 05 19 03 00 08 01 35 03 19 08 00 05 00 35 03 19 02 10 06 "
               "00 35 09 09 6E 65 09 6A 00 09 00 01 09 00 35 08 35 06 19 05 11 09 00 01 00 01 25 "
               "11 4F 42 45 58 20 4F 62 6A 65 63 74 20 50 75 73 68 00 03 03 35 02 08 FF 03\n",
               ""},
        Golden{"ftp-server",
               {"sdp", "ftp-server"},
               0,
               "02 52 31 5F 00 E2 01 22 44 5A 00 00 00 0A 00 00 00 00 01 00 35 03 19 06 11 04 00 "
               "35 11 35 03 19 00 01 35 05 19 03 00 08 01 35 03 19 08 00 05 00 35 03 19 02 10 06 "
               "00 35 09 09 6E 65 09 6A 00 09 00 01 09 00 35 08 35 06 19 06 11 09 00 01 00 01 25 "
               "13 4F 42 45 58 20 46 69 6C 65 20 54 72 61 6E 73 66 65 72 00 03\n",
               ""},
        Golden{"sync-server",
               {"sdp", "sync-server"},
               0,
               "02 52 31 6D 00 F0 01 22 44 68 00 00 00 0A 00 00 00 00 01 00 35 03 19 04 11 04 00 "
               "35 11 35 03 19 00 01 35 05 19 03 00 08 01 35 03 19 08 00 05 00 35 03 19 02 10 06 "
               "00 35 09 09 6E 65 09 6A 00 09 00 01 09 00 35 08 35 06 19 04 11 09 00 01 00 01 25 "
               "15 49 72 4D 43 20 53 79 6E 63 68 72 6F 6E 69 7A 61 74 69 6F 6E 00 01 03 35 08 08 "
               "01 08 03 08 05 08 06 03\n",
               ""},
        Golden{"sync-client",
               {"sdp", "sync-client"},
               0,
               "02 52 31 61 00 E4 01 22 44 5C 00 00 00 0A 00 00 00 00 01 00 35 03 19 07 11 04 00 "
               "35 11 35 03 19 00 01 35 05 19 03 00 08 01 35 03 19 08 00 05 00 35 03 19 02 10 06 "
               "00 35 09 09 6E 65 09 6A 00 09 00 01 09 00 35 08 35 06 19 04 11 09 00 01 00 01 25 "
               "15 53 79 6E 63 20 43 6F 6D 6D 61 6E 64 20 53 65 72 76 69 63 65 00 03\n",
               ""},
        Golden{"port-30-empty-name-no-security",
               {"sdp", "serial-port", "--port", "30", "--name", "", "--clear", "auth-in", "--clear",
                "auth-out", "--clear", "enc-in", "--clear", "enc-out"},
               0,
               "02 52 31 48 00 CB 1E 00 00 43 00 00 00 0A 00 00 00 00 01 00 35 03 19 01 11 04 00 "
               "35 0C 35 03 19 00 01 35 05 19 03 00 08 1E 05 00 35 03 19 02 10 06 00 35 09 09 6E "
               "65 09 6A 00 09 00 01 09 00 35 08 35 06 19 01 11 09 00 01 00 01 25 01 00 03\n",
               ""},
        Golden{"name-in-latin-1",
               {"sdp", "fax", "--name", "Fa\xC3\xA7"},
               0,
               "02 52 31 5E 00 E1 01 22 44 59 00 00 00 0A 00 00 00 00 01 00 35 06 19 11 11 19 04 "
               "12 04 00 35 0C 35 03 19 00 01 35 05 19 03 00 08 01 05 00 35 03 19 02 10 06 00 35 "
               "09 09 6E 65 09 6A 00 09 00 01 09 00 35 08 35 06 19 11 11 09 00 01 00 01 25 04 46 "
               "61 E7 00 02 03 28 00 03 03 28 00 04 03 28 00 05 03 28 00 03\n",
               ""},
        Golden{"port-letters",
               {"sdp", "headset", "--port", "one"},
               1,
               "",
               "TarvoVezazodir: Invalid Local Port Number. The valid range is 1-30.\n"},
        Golden{"port-0",
               {"sdp", "dun", "--port", "0"},
               1,
               "",
               "TarvoVezazodir: Invalid Local Port Number. The valid range is 1-30.\n"},
        Golden{"port-31",
               {"sdp", "dun", "--port", "31"},
               1,
               "",
               "TarvoVezazodir: Invalid Local Port Number. The valid range is 1-30.\n"},
        Golden{"port-negative",
               {"sdp", "dun", "--port=-2"},
               1,
               "",
               "TarvoVezazodir: Invalid Local Port Number. The valid range is 1-30.\n"},
        Golden{"name-too-long",
               {"sdp", "serial-port", "--name", std::string(255, 'x')},
               1,
               "",
               "TarvoVezazodir: The service name is too long: it has 255 characters, and this "
               "record has room for 254.\n"},
        Golden{"box-of-another-page",
               {"sdp", "headset", "--set", "cli"},
               2,
               "",
               "tarvo: the headset page has no box \"cli\"\n"}),
    testing::RowName());

TEST(TarvoToolsGoldenExtra, RadioChoiceAndBoxesReachTheRecord) {
  const auto result = RunProgram({TARVO_BINARY, "sdp", "handsfree-gateway", "--clear",
                                  "reject-call", "--set", "voice-tag", "--clear", "three-way"});
  ASSERT_EQ(result.exit_code, 0) << result.err;
  // No ability to reject a call; in-band ring (0x08) and voice tag (0x10).
  EXPECT_TRUE(result.out.ends_with("01 03 08 00 11 03 09 18 00 03\n")) << result.out;
}

}  // namespace
}  // namespace tarvo::cli
