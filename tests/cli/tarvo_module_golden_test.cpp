// tarvo module config and tarvo module at as users call them: files and hex in, exact JSON, bytes,
// messages and exit codes out.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "smart/ui/config_file_format.h"
#include "tests/support/run_program.h"
#include "tests/vezazodir/tools/row_name.h"

namespace tarvo::cli {
namespace {

namespace fs = std::filesystem;
using smart::PanelConfiguration;
using testing::RunProgram;

class ModuleFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           (std::string("tarvo_module_golden_") +
            ::testing::UnitTest::GetInstance()->current_test_info()->name() + "_" +
            std::to_string(getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::string PathOf(const std::string& name) const { return (dir_ / name).string(); }
  static void Write(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
  }
  static std::vector<uint8_t> Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }

  fs::path dir_;
};

// ---- configuration files the panel writes: show, then write, gives the same bytes ----

struct RoundTripRow {
  std::string name;
  PanelConfiguration config;
};

void PrintTo(const RoundTripRow& row, std::ostream* os) {
  *os << row.name;
}

PanelConfiguration WithPath(std::size_t length) {
  PanelConfiguration c;
  c.patch_path.assign(length, 'q');
  return c;
}

PanelConfiguration Busy() {
  PanelConfiguration c;
  c.link_records[2] = {{0x13, 0x71, 0xDA, 0x7D, 0x1A, 0x00}, 3};
  c.link_records[3] = {{1, 2, 3, 4, 5, 6}, 0xFF};
  for (std::size_t i = 0; i < 5; ++i) {
    c.inquiry[i].address = {static_cast<uint8_t>(i), 1, 2, 3, 4, 5};
    c.inquiry[i].class_of_device = {0x04, 0x02, 0x60};
    std::memcpy(c.inquiry[i].name.data(), "Phone", 5);
    c.inquiry[i].name_length = 5;
  }
  // A later inquiry found two devices and named the first one shorter: the rest of the old name
  // and the three entries after the count stay in the file.
  c.device_count = 2;
  std::memcpy(c.inquiry[0].name.data(), "Tab", 3);
  c.inquiry[0].name_length = 3;
  c.services = {true, true, false, true, false, true};
  c.class_of_device_choice = 3;
  c.scan_mode_choice = 6;
  c.force_master = true;
  c.modem_port = 20;
  c.patch_path = "/home/j\xF6rg/patches/velda 0212.rpf";
  c.local_address = {0xAB, 0x89, 0x67, 0x45, 0x23, 0x01};
  std::memcpy(c.local_name.data(),
              "K\xFC"
              "che\0",
              6);
  c.local_name_length = 6;
  std::memcpy(c.pin.data(),
              "12\x00"
              "4",
              4);
  c.pin_length = 4;
  for (std::size_t i = 0; i < c.nvs.size(); ++i) c.nvs[i] = static_cast<uint8_t>(i);
  return c;
}

PanelConfiguration EmptyNameSet() {
  PanelConfiguration c;  // "Set Name" with an empty edit: the zero alone
  c.local_name_length = 1;
  return c;
}

PanelConfiguration FullInquiry() {
  PanelConfiguration c;
  c.device_count = 100;
  for (auto& e : c.inquiry) e.name.fill('n');
  return c;
}

class ConfigRoundTrip : public ModuleFiles, public ::testing::WithParamInterface<RoundTripRow> {};

TEST_P(ConfigRoundTrip, ShowThenWriteGivesTheSameBytes) {
  const std::vector<uint8_t> file = smart::EncodeConfiguration(GetParam().config);
  Write(PathOf("in.cfg"), file);
  const auto shown = RunProgram({TARVO_BINARY, "module", "config", "show", PathOf("in.cfg")});
  ASSERT_EQ(shown.exit_code, 0) << shown.err;
  EXPECT_EQ(shown.err, "");
  std::ofstream(PathOf("in.json")) << shown.out;
  const auto written =
      RunProgram({TARVO_BINARY, "module", "config", "write", PathOf("in.json"), PathOf("out.cfg")});
  ASSERT_EQ(written.exit_code, 0) << written.err;
  EXPECT_EQ(written.out + written.err, "");
  EXPECT_EQ(Read(PathOf("out.cfg")), file);
}

INSTANTIATE_TEST_SUITE_P(PanelFiles, ConfigRoundTrip,
                         ::testing::Values(RoundTripRow{"start-values", PanelConfiguration{}},
                                           RoundTripRow{"path-10", WithPath(10)},
                                           RoundTripRow{"path-254", WithPath(254)},
                                           RoundTripRow{"path-255", WithPath(255)},
                                           RoundTripRow{"path-300", WithPath(300)},
                                           RoundTripRow{"path-65534", WithPath(65534)},
                                           RoundTripRow{"busy-panel", Busy()},
                                           RoundTripRow{"empty-name-set", EmptyNameSet()},
                                           RoundTripRow{"full-inquiry", FullInquiry()}),
                         tarvo::testing::RowName());

std::string Nvs(const std::string& pair) {
  std::string text = pair;
  for (std::size_t i = 1; i < smart::kNvsImageSize; ++i) text += " " + pair;
  return text;
}

TEST_F(ModuleFiles, ShowPrintsEveryFieldInTheFilesOrder) {
  PanelConfiguration c;
  c.link_records[0] = {{0x13, 0x71, 0xDA, 0x7D, 0x1A, 0x00}, 1};
  c.inquiry[0] = {{1, 2, 3, 4, 5, 6}, {0x04, 0x02, 0x60}, {'a', 'b', 'c'}, 3};
  c.inquiry[1].name_length = 9;  // left from an earlier inquiry
  c.device_count = 1;
  c.services.voice_gw = true;
  c.class_of_device_choice = 0;
  c.scan_mode_choice = 1;
  c.modem_port = 4;
  c.patch_path = "p.rpf";
  c.local_address = {0xAB, 0x89, 0x67, 0x45, 0x23, 0x01};
  c.local_name = {'a', 'b', 'c', 0};
  c.local_name_length = 4;
  c.pin = {'0', '0', '0', '0'};
  c.pin_length = 4;
  c.nvs.fill(0x5A);
  Write(PathOf("c.cfg"), smart::EncodeConfiguration(c));
  const auto shown = RunProgram({TARVO_BINARY, "module", "config", "show", PathOf("c.cfg")});
  EXPECT_EQ(shown.exit_code, 0);
  EXPECT_EQ(shown.out, R"({
  "link_records": [
    {
      "address": "00:1a:7d:da:71:13",
      "remote_port": 1
    },
    {
      "address": "00:00:00:00:00:00",
      "remote_port": 0
    },
    {
      "address": "00:00:00:00:00:00",
      "remote_port": 0
    },
    {
      "address": "00:00:00:00:00:00",
      "remote_port": 0
    }
  ],
  "inquiry": [
    {
      "address": "06:05:04:03:02:01",
      "class_of_device": "600204",
      "name": "abc",
      "name_length": 3
    }
  ],
  "inquiry_unused": [
    {
      "address": "00:00:00:00:00:00",
      "class_of_device": "000000",
      "name": "",
      "name_length": 9
    }
  ],
  "device_count": 1,
  "services": {
    "spp": false,
    "dun_gw": false,
    "voice_gw": true,
    "headset": false,
    "record4": false,
    "record5": false
  },
  "class_of_device_choice": 0,
  "scan_mode_choice": 1,
  "force_master": false,
  "modem_port": 4,
  "patch_path": "p.rpf",
  "local_address": "01:23:45:67:89:ab",
  "local_name": "abc",
  "local_name_length": 4,
  "pin": "0000",
  "nvs": ")" + Nvs("5A") + R"("
}
)");
}

TEST_F(ModuleFiles, FlagsOtherThanZeroShowAsTrueAndAreWrittenAsOne) {
  std::vector<uint8_t> file = smart::EncodeConfiguration(PanelConfiguration{});
  for (std::size_t i = 1; i <= 6; ++i)
    file[smart::kDeviceCountOffset + i] = static_cast<uint8_t>(i * 40);
  file[smart::kDeviceCountOffset + 9] = 0x80;  // force master
  Write(PathOf("flags.cfg"), file);
  const auto shown = RunProgram({TARVO_BINARY, "module", "config", "show", PathOf("flags.cfg")});
  ASSERT_EQ(shown.exit_code, 0);
  EXPECT_NE(shown.out.find(R"("services": {
    "spp": true,
    "dun_gw": true,
    "voice_gw": true,
    "headset": true,
    "record4": true,
    "record5": true
  },)"),
            std::string::npos);
  EXPECT_NE(shown.out.find(R"("force_master": true,)"), std::string::npos);
  std::ofstream(PathOf("flags.json")) << shown.out;
  ASSERT_EQ(RunProgram({TARVO_BINARY, "module", "config", "write", PathOf("flags.json"),
                        PathOf("out.cfg")})
                .exit_code,
            0);
  const auto out = Read(PathOf("out.cfg"));
  EXPECT_EQ(std::vector<uint8_t>(out.begin() + smart::kDeviceCountOffset,
                                 out.begin() + smart::kPatchPathOffset),
            (std::vector<uint8_t>{0, 1, 1, 1, 1, 1, 1, 0xFF, 0xFF, 1, 0}));
}

struct CutRow {
  std::string name;
  std::size_t size;
  std::string field;
};

void PrintTo(const CutRow& row, std::ostream* os) {
  *os << row.name;
}

class ConfigShowCut : public ModuleFiles, public ::testing::WithParamInterface<CutRow> {};

TEST_P(ConfigShowCut, PrintsWhatTheFileHoldsAndFailsNamingTheField) {
  PanelConfiguration c;
  c.link_records[0].remote_port = 7;
  c.patch_path = "0123456789";
  auto file = smart::EncodeConfiguration(c);
  file.resize(GetParam().size);
  Write(PathOf("cut.cfg"), file);
  const auto shown = RunProgram({TARVO_BINARY, "module", "config", "show", PathOf("cut.cfg")});
  EXPECT_EQ(shown.exit_code, 1);
  EXPECT_EQ(shown.err, "tarvo module config show: " + PathOf("cut.cfg") + " ends before the " +
                           GetParam().field +
                           "; the fields from there on show the panel's start values\n");
  EXPECT_EQ(shown.out.find(R"("remote_port": 7)") != std::string::npos, GetParam().size >= 7);
  EXPECT_EQ(shown.out.find(R"("patch_path": "0123456789")") != std::string::npos,
            GetParam().size >= smart::kPatchPathOffset + 11);
}

INSTANTIATE_TEST_SUITE_P(
    Cuts, ConfigShowCut,
    ::testing::Values(CutRow{"empty", 0, "link record 1 address"},
                      CutRow{"in-inquiry", 500, "inquiry entry 12 name"},
                      CutRow{"before-flags", smart::kDeviceCountOffset + 1, "SPP service flag"},
                      CutRow{"in-patch-path", smart::kPatchPathOffset + 4, "patch path"},
                      CutRow{"before-name", smart::kPatchPathOffset + 17, "local name"},
                      CutRow{"in-nvs", smart::kPatchPathOffset + 30, "NVS image"}),
    tarvo::testing::RowName());

TEST_F(ModuleFiles, FailuresToReadOrWriteAreReported) {
  const auto missing = RunProgram({TARVO_BINARY, "module", "config", "show", PathOf("none.cfg")});
  EXPECT_EQ(missing.exit_code, 1);
  EXPECT_EQ(missing.err, "tarvo module config show: cannot read " + PathOf("none.cfg") +
                             ": No such file or directory\n");

  const std::string target = PathOf("no-folder/x.cfg");
  const auto unwritable =
      RunProgram({TARVO_BINARY, "module", "config", "write", "-", target}, "{}");
  EXPECT_EQ(unwritable.exit_code, 1);
  EXPECT_EQ(unwritable.err,
            "tarvo module config write: " + target + ": cannot save: No such file or directory\n");
}

TEST_F(ModuleFiles, KeysLeftOutTakeThePanelsStartValues) {
  const auto written = RunProgram({TARVO_BINARY, "module", "config", "write", "-", PathOf("s.cfg")},
                                  R"({"local_name": "abc", "device_count": 0})");
  ASSERT_EQ(written.exit_code, 0) << written.err;
  PanelConfiguration expected;
  expected.local_name = {'a', 'b', 'c', 0};
  expected.local_name_length = 4;
  EXPECT_EQ(Read(PathOf("s.cfg")), smart::EncodeConfiguration(expected));
}

struct UsageRow {
  std::string name;
  std::string json;
  std::string err;
};

void PrintTo(const UsageRow& row, std::ostream* os) {
  *os << row.name;
}

std::string TooManyEntries() {
  std::string json = R"({"inquiry": [{})";
  for (int i = 1; i < 101; ++i) json += ", {}";
  return json + "]}";
}

class ConfigWriteUsage : public ModuleFiles, public ::testing::WithParamInterface<UsageRow> {};

TEST_P(ConfigWriteUsage, ExitsTwoNamingTheKeyAndWritesNothing) {
  const auto written = RunProgram({TARVO_BINARY, "module", "config", "write", "-", PathOf("u.cfg")},
                                  GetParam().json);
  EXPECT_EQ(written.exit_code, 2);
  EXPECT_EQ(written.err, "tarvo: " + GetParam().err + "\n");
  EXPECT_FALSE(fs::exists(PathOf("u.cfg")));
}

INSTANTIATE_TEST_SUITE_P(
    BadJson, ConfigWriteUsage,
    ::testing::Values(
        UsageRow{"not-an-object", "[]", ": not an object"},
        UsageRow{"unknown-key", R"({"pins": "1"})", "pins: unknown key"},
        UsageRow{"three-link-records", R"({"link_records": [{}, {}, {}]})",
                 "link_records: not a list of 4 records"},
        UsageRow{"bad-address", R"({"local_address": "01:23:45:67:89"})",
                 "local_address: not an address like 00:1a:7d:da:71:13"},
        UsageRow{"remote-port-range", R"({"link_records": [{}, {"remote_port": 256}, {}, {}]})",
                 "link_records[1].remote_port: not in 0 to 255"},
        UsageRow{"class-of-device-digits", R"({"inquiry": [{"class_of_device": "60020"}]})",
                 "inquiry[0].class_of_device: not six hex digits"},
        UsageRow{"inquiry-name-long",
                 R"({"inquiry": [{"name": ")" + std::string(32, 'x') + R"("}]})",
                 "inquiry[0].name: longer than 31 bytes"},
        UsageRow{"count-not-entries", R"({"inquiry": [{}], "device_count": 2})",
                 "device_count: is not the 1 entries of inquiry"},
        UsageRow{"too-many-entries", TooManyEntries(), "inquiry: more than 100 inquiry entries"},
        UsageRow{"flag-not-boolean", R"({"services": {"spp": 1}})",
                 "services.spp: not true or false"},
        UsageRow{"class-choice-range", R"({"class_of_device_choice": 4})",
                 "class_of_device_choice: not in -1 to 3"},
        UsageRow{"scan-choice-range", R"({"scan_mode_choice": -2})",
                 "scan_mode_choice: not in -1 to 6"},
        UsageRow{"modem-port-text", R"({"modem_port": "3"})", "modem_port: not a whole number"},
        UsageRow{"name-too-long", R"({"local_name": ")" + std::string(31, 'n') + R"("})",
                 "local_name: longer than 30 bytes"},
        UsageRow{"name-length-short", R"({"local_name": "abc", "local_name_length": 2})",
                 "local_name_length: is shorter than local_name"},
        UsageRow{"pin-wide-character", R"({"pin": "12\u20ac"})",
                 "pin: holds a character above U+00FF"},
        UsageRow{"nvs-short", R"({"nvs": "FF FF"})", "nvs: not 552 bytes as hex pairs"}),
    tarvo::testing::RowName());

TEST_F(ModuleFiles, MalformedJsonIsAUsageError) {
  const auto written =
      RunProgram({TARVO_BINARY, "module", "config", "write", "-", PathOf("m.cfg")}, "{\"pin\": ");
  EXPECT_EQ(written.exit_code, 2);
  EXPECT_TRUE(written.err.starts_with("tarvo: -: not JSON: ")) << written.err;
}

// ---- tarvo module at ----

struct AtRow {
  std::string name;
  std::string mode;
  std::string hex;
  std::string out;
};

void PrintTo(const AtRow& row, std::ostream* os) {
  *os << row.name;
}

class ModuleAt : public ::testing::TestWithParam<AtRow> {};

TEST_P(ModuleAt, PrintsTheParseAsJson) {
  const auto result =
      RunProgram({TARVO_BINARY, "module", "at", "--mode", GetParam().mode, GetParam().hex});
  EXPECT_EQ(result.exit_code, 0) << result.err;
  EXPECT_EQ(result.out, GetParam().out + "\n");
}

INSTANTIATE_TEST_SUITE_P(
    Lines, ModuleAt,
    ::testing::Values(
        AtRow{
            "keypad", "command", "41 54 2B 43 4B 50 44 3D 32 30 30 0D 0A",
            R"({"line_found":true,"line":"41 54 2B 43 4B 50 44 3D 32 30 30 0D","recognised":true,"code":36,"value":null,"param":"200","rest":"0A"})"},
        AtRow{
            "speaker-gain", "command", "61742b7667733d370d",
            R"({"line_found":true,"line":"61 74 2B 76 67 73 3D 37 0D","recognised":true,"code":30,"value":7,"param":null,"rest":""})"},
        AtRow{
            "speaker-gain-three-digits", "command", "41 54 2B 56 47 53 3D 31 32 33 0D",
            R"({"line_found":true,"line":"41 54 2B 56 47 53 3D 31 32 33 0D","recognised":false,"code":null,"value":null,"param":null,"rest":""})"},
        AtRow{
            "no-end", "command", "41 54 41",
            R"({"line_found":false,"line":null,"recognised":false,"code":null,"value":null,"param":null,"rest":"41 54 41"})"},
        AtRow{
            "ring", "result", "0D 0A 52 49 4E 47 0D 0A",
            R"({"line_found":true,"line":"52 49 4E 47 0D","recognised":true,"code":6,"value":null,"param":null,"rest":""})"},
        AtRow{
            "microphone-indication-then-ok", "result",
            "0D 0A 2B 56 47 4D 3A 31 35 0D 0A 0D 0A 4F 4B 0D 0A",
            R"({"line_found":true,"line":"2B 56 47 4D 3A 31 35 0D","recognised":true,"code":29,"value":15,"param":null,"rest":"0D 0A 4F 4B 0D 0A"})"},
        AtRow{
            "empty", "result", "",
            R"({"line_found":false,"line":null,"recognised":false,"code":null,"value":null,"param":null,"rest":""})"}),
    tarvo::testing::RowName());

TEST(ModuleAtUsage, BadModeOrHexIsAUsageError) {
  EXPECT_EQ(RunProgram({TARVO_BINARY, "module", "at", "--mode", "gateway", "0D"}).exit_code, 2);
  const auto bad_hex = RunProgram({TARVO_BINARY, "module", "at", "--mode", "command", "0G"});
  EXPECT_EQ(bad_hex.exit_code, 2);
  EXPECT_EQ(bad_hex.err, "tarvo: HEX: not hex pairs: \"0G\"\n");
}

}  // namespace
}  // namespace tarvo::cli
