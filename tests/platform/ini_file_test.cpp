#include "platform/ini_file.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace tarvo::platform {
namespace {

struct GetRow {
  const char* name;
  const char* text;
  const char* section;
  const char* key;
  std::optional<std::string> value;
};

constexpr const char* kSettings =
    "; TarvoVezazodir settings\n"
    "[Settings]\n"
    "ComPort=2\n"
    "  Bps =  115200  \n"
    "LastFile=C:\\dirs\\a=b.dir\n"
    "Empty=\n"
    "# Cts=0\n"
    "; InterpretTraffic=0\n"
    "this line means nothing\n"
    "\n"
    "[Other]\n"
    "ComPort=7\n";

class IniGet : public ::testing::TestWithParam<GetRow> {};

TEST_P(IniGet, FindsTheValueAWindowsProgramWouldRead) {
  const GetRow& row = GetParam();
  EXPECT_EQ(IniFile::Parse(row.text).Get(row.section, row.key), row.value);
}

INSTANTIATE_TEST_SUITE_P(
    Table, IniGet,
    ::testing::Values(
        GetRow{"plain", kSettings, "Settings", "ComPort", "2"},
        GetRow{"names-ignore-case", kSettings, "SETTINGS", "comport", "2"},
        GetRow{"same-key-in-another-section", kSettings, "Other", "ComPort", "7"},
        GetRow{"spaces-around-key-and-value-trimmed", kSettings, "Settings", "Bps", "115200"},
        GetRow{"value-keeps-further-equals-signs", kSettings, "Settings", "LastFile",
               "C:\\dirs\\a=b.dir"},
        GetRow{"empty-value-is-present", kSettings, "Settings", "Empty", ""},
        GetRow{"hash-comment-is-no-key", kSettings, "Settings", "Cts", std::nullopt},
        GetRow{"semicolon-comment-is-no-key", kSettings, "Settings", "InterpretTraffic",
               std::nullopt},
        GetRow{"missing-section", kSettings, "Nope", "ComPort", std::nullopt},
        GetRow{"crlf-line-ends", "[Settings]\r\nComPort=3\r\nBps=9600\r\n", "Settings", "ComPort",
               "3"},
        GetRow{"last-line-without-line-end", "[Settings]\nComPort=4", "Settings", "ComPort", "4"},
        GetRow{"spaces-inside-section-brackets", "[ Settings ]\nComPort=5\n", "settings", "ComPort",
               "5"},
        GetRow{"text-after-section-bracket-ignored", "[Settings] ; main\nComPort=6\n", "Settings",
               "ComPort", "6"},
        GetRow{"duplicate-key-first-wins", "[S]\nk=first\nk=second\n", "S", "k", "first"},
        GetRow{"duplicate-section-first-wins", "[S]\nk=first\n[s]\nk=second\nj=only\n", "S", "k",
               "first"},
        GetRow{"duplicate-section-merged", "[S]\nk=first\n[s]\nk=second\nj=only\n", "S", "j",
               "only"},
        GetRow{"key-above-first-section-belongs-to-none", "k=1\n[S]\n", "", "k", std::nullopt},
        GetRow{"unclosed-section-is-no-section", "[S]\nk=1\n[T\nj=2\n", "S", "j", "2"},
        GetRow{"no-inline-comments", "[S]\nk=1 ; note\n", "S", "k", "1 ; note"},
        GetRow{"line-without-equals-is-no-key", "[S]\nk\n", "S", "k", std::nullopt}),
    [](const ::testing::TestParamInfo<GetRow>& row) {
      std::string name = row.param.name;
      for (char& c : name) {
        if (c == '-') c = '_';
      }
      return name;
    });

TEST(IniFile, GetIntTakesOnlyWholeNumbers) {
  const IniFile ini = IniFile::Parse(
      "[S]\nplain=115200\nnegative=-3\nspaced= 7 \nhalf=1.5\ntrailing=12abc\nempty=\n"
      "huge=99999999999\nword=yes\n");
  EXPECT_EQ(ini.GetInt("S", "plain", 0), 115200);
  EXPECT_EQ(ini.GetInt("S", "negative", 0), -3);
  EXPECT_EQ(ini.GetInt("S", "spaced", 0), 7);
  for (const char* key : {"half", "trailing", "empty", "huge", "word", "missing"}) {
    SCOPED_TRACE(key);
    EXPECT_EQ(ini.GetInt("S", key, 42), 42);
  }
}

TEST(IniFile, SerializeKeepsEveryLineAndWritesLfLineEnds) {
  EXPECT_EQ(IniFile::Parse(kSettings).Serialize(), kSettings);
  EXPECT_EQ(IniFile::Parse("; c\r\n[S]\r\n k = v \r\n\r\njunk").Serialize(),
            "; c\n[S]\n k = v \n\njunk\n");
  EXPECT_EQ(IniFile::Parse("").Serialize(), "");
}

TEST(IniFile, SetChangesOnlyTheLineOfTheKey) {
  IniFile ini = IniFile::Parse("[Settings]\n  comport = 2 ; x\nBps=9600\n");
  ini.Set("SETTINGS", "ComPort", "3");
  ini.Set("Settings", "Bps", "9600");  // unchanged: the line stays as written
  EXPECT_EQ(ini.Serialize(), "[Settings]\ncomport=3\nBps=9600\n");
  EXPECT_EQ(ini.Get("Settings", "ComPort"), "3");
}

TEST(IniFile, SetOnDuplicateKeyChangesTheOneThatIsRead) {
  IniFile ini = IniFile::Parse("[S]\nk=1\nk=2\n");
  ini.Set("S", "k", "3");
  EXPECT_EQ(ini.Serialize(), "[S]\nk=3\nk=2\n");
  EXPECT_EQ(ini.Get("S", "k"), "3");
}

TEST(IniFile, NewKeyGoesAfterTheLastKeyOfItsSection) {
  IniFile ini = IniFile::Parse("[A]\nx=1\n\n; about B\n[B]\ny=2\n");
  ini.Set("a", "z", "3");
  ini.Set("B", "w", "4");
  EXPECT_EQ(ini.Serialize(), "[A]\nx=1\nz=3\n\n; about B\n[B]\ny=2\nw=4\n");
}

TEST(IniFile, NewKeyInAnEmptySectionGoesRightAfterItsHeader) {
  IniFile ini = IniFile::Parse("[A]\n; nothing yet\n[B]\n");
  ini.Set("A", "x", "1");
  EXPECT_EQ(ini.Serialize(), "[A]\nx=1\n; nothing yet\n[B]\n");
}

TEST(IniFile, NewSectionGoesAtTheEndOfTheFile) {
  IniFile ini = IniFile::Parse("; only a comment");
  ini.Set("Settings", "InterpretTraffic", "1");
  ini.Set("Settings", "LastFile", "commands.dir");
  EXPECT_EQ(ini.Serialize(),
            "; only a comment\n[Settings]\nInterpretTraffic=1\nLastFile=commands.dir\n");

  IniFile empty;
  empty.Set("Settings", "Cts", "0");
  EXPECT_EQ(empty.Serialize(), "[Settings]\nCts=0\n");
}

TEST(IniFile, SetCannotSplitTheLine) {
  IniFile ini;
  ini.Set("Settings", "LastFile", "a\r\n[Evil]\nk=v ");
  EXPECT_EQ(ini.Serialize(), "[Settings]\nLastFile=a  [Evil] k=v\n");
  const IniFile reread = IniFile::Parse(ini.Serialize());
  EXPECT_EQ(reread.Get("Settings", "LastFile"), "a  [Evil] k=v");
  EXPECT_EQ(reread.Get("Evil", "k"), std::nullopt);
}

TEST(IniFile, RemoveDropsEveryOccurrenceOfTheKeyInItsSection) {
  IniFile ini = IniFile::Parse("[S]\nk=1\nj=0\n[T]\nk=9\n[s]\nK=2\n");
  EXPECT_TRUE(ini.Remove("s", "k"));
  EXPECT_EQ(ini.Get("S", "k"), std::nullopt);
  EXPECT_EQ(ini.Get("T", "k"), "9");
  EXPECT_EQ(ini.Serialize(), "[S]\nj=0\n[T]\nk=9\n[s]\n");
  EXPECT_FALSE(ini.Remove("S", "k"));
  EXPECT_FALSE(ini.Remove("Nope", "j"));
}

class IniFileOnDisk : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() /
           ("ini_file_test_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
            "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::string PathOf(const char* name) const { return (dir_ / name).string(); }

  std::filesystem::path dir_;
};

TEST_F(IniFileOnDisk, SaveThenLoadGivesTheSameFile) {
  IniFile ini = IniFile::Parse("; kept\r\n[Settings]\r\nComPort=2\r\n");
  ini.Set("Settings", "Bps", "57600");
  const std::string path = PathOf("TarvoVezazodir.ini");
  ASSERT_TRUE(ini.Save(path).ok());
  const std::optional<IniFile> loaded = IniFile::Load(path);
  ASSERT_TRUE(loaded.has_value());
  EXPECT_EQ(loaded->Serialize(), "; kept\n[Settings]\nComPort=2\nBps=57600\n");
  EXPECT_EQ(loaded->GetInt("Settings", "Bps", 0), 57600);
}

TEST_F(IniFileOnDisk, LoadFailsOnMissingFileAndOnFolder) {
  EXPECT_FALSE(IniFile::Load(PathOf("missing.ini")).has_value());
  EXPECT_FALSE(IniFile::Load(dir_.string()).has_value());
}

TEST_F(IniFileOnDisk, SaveIntoAMissingFolderReportsThePath) {
  const std::string path = PathOf("no/such/folder/x.ini");
  const SerialStatus status = IniFile::Parse("[S]\n").Save(path);
  EXPECT_FALSE(status.ok());
  EXPECT_NE(status.message.find(path), std::string::npos) << status.message;
}

}  // namespace
}  // namespace tarvo::platform
