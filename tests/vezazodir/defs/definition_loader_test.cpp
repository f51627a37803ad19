#include "vezazodir/defs/definition_loader.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "platform/fakes/fake_user_dialogs.h"
#include "tests/vezazodir/defs/defs_test_support.h"

namespace tarvo::vezazodir {
namespace {

using namespace std::string_literals;
using defs_test::Describe;
using defs_test::ErrorTexts;
using platform::FakeUserDialogs;
using platform::MessageIcon;

struct LoaderRow {
  const char* name;
  std::string text;
  std::string loaded;  // Describe() of the set
  std::vector<std::string> messages;
  DefinitionKind kind = DefinitionKind::kCommand;
};

std::ostream& operator<<(std::ostream& out, const LoaderRow& row) {
  return out << row.name;
}

std::string Error(int line, DefinitionKind kind = DefinitionKind::kCommand) {
  return std::string("Error in ") + (kind == DefinitionKind::kCommand ? "Command" : "Event") +
         ".def, line: " + std::to_string(line);
}

class LoaderTable : public ::testing::TestWithParam<LoaderRow> {};

TEST_P(LoaderTable, LoadsAndReports) {
  const LoaderRow& row = GetParam();
  FakeUserDialogs dialogs;
  const DefinitionSet set = LoadDefinitionsFromText(row.text, row.kind, dialogs);
  EXPECT_EQ(set.kind(), row.kind);
  EXPECT_EQ(Describe(set), row.loaded);
  EXPECT_EQ(ErrorTexts(dialogs, MessageIcon::kNone), row.messages);
}

const std::string kLong254 = std::string(248, ' ') + "01,\"N\"";  // 254 characters
const std::string kName100 = std::string(100, 'x');

INSTANTIATE_TEST_SUITE_P(
    Definitions, LoaderTable,
    ::testing::Values(
        LoaderRow{"empty-file", "", "", {}},
        LoaderRow{"comments-and-hash-lines-only", "% one\n#\n#\n% two\n#\n", "", {}},
        LoaderRow{"text-before-the-first-hash-is-ignored",
                  "anything at all\n01,\"x\n#\n52,00,\"A\"\n",
                  "52 00 'A':",
                  {}},
        LoaderRow{"every-kind-of-parameter",
                  "#\n52,2A,\"DELETE\"\n01,\"Status\"\nV,\"Name\",T\nW,\"Data\"\nS\n{\n"
                  "02,\"UUID\"\nV,\"Text\",T\nW,\"Blob\"\n}\nFF,\"After\"\n",
                  "52 2A 'DELETE': 01 'Status', V 'Name' T, W 'Data', "
                  "S{02 'UUID', V 'Text' T, W 'Blob'}, FF 'After'",
                  {}},
        LoaderRow{"several-definitions-in-file-order",
                  "#\n43,00,\"FIRST\"\n01,\"Status\"\n#\n69,01,\"SECOND\"\n#\n43,00,\"THIRD\"\n",
                  "43 00 'FIRST': 01 'Status' | 69 01 'SECOND': | 43 00 'THIRD':",
                  {}},
        LoaderRow{"hex-digits-either-case", "#\n5a,bC,\"X\"\n0a,\"F\"\n", "5A BC 'X': 0A 'F'", {}},
        LoaderRow{"leading-spaces-before-parameters-and-members",
                  "#\n52,00,\"X\"\n    01,\"A\"\n  S\n  {\n      02,\"B\"\n  }\n",
                  "52 00 'X': 01 'A', S{02 'B'}",
                  {}},
        LoaderRow{"blank-lines-among-parameters",
                  "#\n52,00,\"X\"\n\n   \n01,\"A\"\n",
                  "52 00 'X': 01 'A'",
                  {}},
        LoaderRow{"text-flag-needs-comma-and-capital-T",
                  "#\n52,00,\"X\"\n0A,\"Upper\",T\n0A,\"Lower\",t\n0A,\"Spaced\", T\n"
                  "0A,\"Trailing\",Tx\n",
                  "52 00 'X': 0A 'Upper' T, 0A 'Lower', 0A 'Spaced', 0A 'Trailing' T",
                  {}},
        LoaderRow{
            "crlf-line-ends", "#\r\n52,00,\"X\"\r\n01,\"A\",T\r\n", "52 00 'X': 01 'A' T", {}},
        LoaderRow{
            "last-line-without-line-feed", "#\n52,00,\"X\"\n01,\"A\"", "52 00 'X': 01 'A'", {}},
        LoaderRow{"empty-name", "#\n52,00,\"\"\n01,\"\"\n", "52 00 '': 01 ''", {}},
        LoaderRow{"name-runs-to-the-next-quote-only",
                  "#\n52,00,\"NAME\" tail \"more\"\n",
                  "52 00 'NAME':",
                  {}},
        LoaderRow{"name-without-closing-quote-ends-with-the-line",
                  "#\n52,00,\"Open name\n01,\"Open field,T\n",
                  "52 00 'Open name': 01 'Open field,T'",
                  {}},
        LoaderRow{"name-cut-to-100-characters",
                  "#\n52,00,\"" + kName100 + "yz\"\n01,\"" + kName100 + "q\",T\n",
                  "52 00 '" + kName100 + "': 01 '" + kName100 + "' T",
                  {}},
        LoaderRow{"line-of-254-characters-is-read",
                  "#\n52,00,\"X\"\n" + kLong254 + "\n",
                  "52 00 'X': 01 'N'",
                  {}},
        LoaderRow{"over-long-parameter-line-is-an-error",
                  "#\n52,00,\"X\"\n " + kLong254 + "\n01,\"Y\"\n",
                  "52 00 'X':",
                  {Error(3)}},
        LoaderRow{"over-long-comment-and-hash-lines-are-fine",
                  "%" + std::string(400, '-') + "\n" + std::string(300, '#') + "\n52,00,\"X\"\n",
                  "52 00 'X':",
                  {}},
        LoaderRow{"percent-anywhere-makes-a-comment",
                  "#\n52,00,\"X\"\n01,\"50% duty\"\n02,\"B\"\n",
                  "52 00 'X': 02 'B'",
                  {}},
        LoaderRow{"percent-in-a-header-name-hides-the-header",
                  "% intro\n#\n43,00,\"100%\"\n01,\"Status\"\n",
                  "",
                  {Error(4, DefinitionKind::kEvent)},
                  DefinitionKind::kEvent},
        LoaderRow{"hash-in-a-name-starts-a-new-definition",
                  "#\n52,00,\"A\"\n01,\"No #1\"\n52,01,\"B\"\n",
                  "52 00 'A': | 52 01 'B':",
                  {}},
        LoaderRow{"hash-closes-an-open-structure-block",
                  "#\n52,00,\"A\"\nS\n{\n01,\"M\"\n#\n52,01,\"B\"\n01,\"P\"\n",
                  "52 00 'A': S{01 'M'} | 52 01 'B': 01 'P'",
                  {}},
        LoaderRow{"structure-without-members-loads-silently",
                  "#\n52,00,\"A\"\nS\n{\n}\n01,\"After\"\n#\n52,01,\"B\"\nS\n",
                  "52 00 'A': S{}, 01 'After' | 52 01 'B': S{}",
                  {}},
        LoaderRow{"member-with-brace-after-its-size-has-no-name",
                  "#\n52,00,\"A\"\nS\n{\n  01}\n  V{ ignored \"x\"\n  02,\"Named\"\n}\n",
                  "52 00 'A': S{01 'Not in use', V 'Not in use', 02 'Named'}",
                  {}},
        LoaderRow{"header-with-leading-space", "#\n 52,00,\"A\"\n", "", {Error(2)}},
        LoaderRow{"header-bad-type-digit", "% c\n\n#\n5G,00,\"A\"\n", "", {Error(4)}},
        LoaderRow{"header-bad-opcode-digit", "#\n52,0x,\"A\"\n", "", {Error(2)}},
        LoaderRow{"header-one-digit-type", "#\n5,00,\"A\"\n", "", {Error(2)}},
        LoaderRow{"header-missing-first-comma", "#\n52;00,\"A\"\n", "", {Error(2)}},
        LoaderRow{"header-missing-second-comma", "#\n52,00 \"A\"\n", "", {Error(2)}},
        LoaderRow{"header-without-quote-keeps-the-definition",
                  "#\n52,00,A\n01,\"B\"\n",
                  "52 00 'Not in use':",
                  {Error(2)}},
        LoaderRow{"empty-header-line", "#\n\n52,00,\"A\"\n", "", {Error(2)}},
        LoaderRow{"parameter-bad-size-digit",
                  "#\n52,00,\"A\"\n01,\"B\"\n0G,\"C\"\n02,\"D\"\n",
                  "52 00 'A': 01 'B', 00 'Not in use'",
                  {Error(4)}},
        LoaderRow{"parameter-missing-comma",
                  "#\n52,00,\"A\"\n01 \"B\"\n",
                  "52 00 'A': 01 'Not in use'",
                  {Error(3)}},
        LoaderRow{"byte-prefixed-missing-comma",
                  "#\n52,00,\"A\"\nV\"B\"\n",
                  "52 00 'A': V 'Not in use'",
                  {Error(3)}},
        LoaderRow{"word-prefixed-missing-comma",
                  "#\n52,00,\"A\"\nW \"B\"\n",
                  "52 00 'A': W 'Not in use'",
                  {Error(3)}},
        LoaderRow{"parameter-without-quote",
                  "#\n52,00,\"A\"\n01,B\n",
                  "52 00 'A': 01 'Not in use'",
                  {Error(3)}},
        LoaderRow{"brace-outside-a-block",
                  "#\n52,00,\"A\"\n}\n",
                  "52 00 'A': 00 'Not in use'",
                  {Error(3)}},
        LoaderRow{"empty-line-in-a-structure-block",
                  "#\n52,00,\"A\"\nS\n{\n01,\"M\"\n\n}\n",
                  "52 00 'A': S{01 'M', 00 'Not in use'}",
                  {Error(6)}},
        LoaderRow{"nested-structure-is-an-error",
                  "#\n52,00,\"A\"\nS\n{\nS\n}\n",
                  "52 00 'A': S{00 'Not in use'}",
                  {Error(5)}},
        LoaderRow{"member-without-comma",
                  "#\n52,00,\"A\"\nS\n{\n01\"M\"\n}\n",
                  "52 00 'A': S{01 'Not in use'}",
                  {Error(5)}},
        LoaderRow{"reading-stops-after-the-first-error",
                  "#\n52,00,\"A\"\nZZ\nQQ\n#\n52,01,\"B\"\n",
                  "52 00 'A': 00 'Not in use'",
                  {Error(3)}},
        LoaderRow{"line-numbers-count-comments-and-blank-lines",
                  "% 1\n\n% 3\n#\n52,00,\"A\"\n\n% 7\n01,\"B\"\n\n01,x\n",
                  "52 00 'A': 01 'B', 01 'Not in use'",
                  {Error(10)}},
        LoaderRow{"line-numbers-count-crlf-lines-once",
                  "%\r\n#\r\n52,00,\"A\"\r\n01,x\r\n",
                  "52 00 'A': 01 'Not in use'",
                  {Error(4)}},
        LoaderRow{"event-file-messages-name-event-def",
                  "#\nxx\n",
                  "",
                  {Error(2, DefinitionKind::kEvent)},
                  DefinitionKind::kEvent},
        LoaderRow{"nul-character-is-not-a-digit",
                  "#\n52,00,\"A\"\n0\0,\"B\"\n"s,
                  "52 00 'A': 00 'Not in use'",
                  {Error(3)}}),
    defs_test::RowName());

TEST(LoadDefinitions, ReadsAFileByPath) {
  const std::filesystem::path file = std::filesystem::temp_directory_path() /
                                     ("defs-loader-" + std::to_string(::getpid()) + ".def");
  std::ofstream(file, std::ios::binary) << "#\r\n69,25,\"VELDA_READY\"\r\nV,\"Version\",T\r\n";
  FakeUserDialogs dialogs;
  const std::optional<DefinitionSet> set = LoadDefinitions(file, DefinitionKind::kEvent, dialogs);
  std::filesystem::remove(file);
  ASSERT_TRUE(set);
  EXPECT_EQ(Describe(*set), "69 25 'VELDA_READY': V 'Version' T");
  EXPECT_TRUE(dialogs.records().empty());
}

TEST(LoadDefinitions, UnreadableFileFailsWithTheMessage) {
  const std::filesystem::path missing =
      std::filesystem::temp_directory_path() / "no-such-folder-for-defs" / "Command.def";
  struct Row {
    const char* name;
    std::filesystem::path path;
    DefinitionKind kind;
    const char* message;
  } rows[] = {
      {"missing-command-file", missing, DefinitionKind::kCommand,
       "Could not read Command definition file: Command.def"},
      {"missing-event-file", missing, DefinitionKind::kEvent,
       "Could not read Event definition file: Event.def"},
      {"folder-instead-of-file", std::filesystem::temp_directory_path(), DefinitionKind::kCommand,
       "Could not read Command definition file: Command.def"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    FakeUserDialogs dialogs;
    EXPECT_FALSE(LoadDefinitions(row.path, row.kind, dialogs));
    EXPECT_EQ(ErrorTexts(dialogs, MessageIcon::kNone), std::vector<std::string>{row.message});
  }
}

TEST(LoadDefinitions, SyntaxErrorIsNotAFailure) {
  const std::filesystem::path file = std::filesystem::temp_directory_path() /
                                     ("defs-error-" + std::to_string(::getpid()) + ".def");
  std::ofstream(file, std::ios::binary) << "#\n52,00,\"A\"\n01,\"B\"\n!\n";
  FakeUserDialogs dialogs;
  const std::optional<DefinitionSet> set = LoadDefinitions(file, DefinitionKind::kCommand, dialogs);
  std::filesystem::remove(file);
  ASSERT_TRUE(set);
  EXPECT_EQ(Describe(*set), "52 00 'A': 01 'B', 00 'Not in use'");
  EXPECT_EQ(ErrorTexts(dialogs, MessageIcon::kNone), std::vector<std::string>{Error(4)});
}

TEST(DefinitionFileName, PlainNames) {
  EXPECT_EQ(DefinitionFileName(DefinitionKind::kCommand), "Command.def");
  EXPECT_EQ(DefinitionFileName(DefinitionKind::kEvent), "Event.def");
}

TEST(UnloadDefinitions, EmptiesTheSetAndReportsAStructureWithoutMembers) {
  struct Row {
    const char* name;
    const char* text;
    DefinitionKind kind;
    std::vector<std::string> messages;
  } rows[] = {
      {"well-formed-set", "#\n52,00,\"A\"\nS\n{\n01,\"M\"\n}\n", DefinitionKind::kCommand, {}},
      {"empty-structure-in-command-set",
       "#\n52,00,\"A\"\n#\n52,01,\"B\"\nS\n#\n52,02,\"C\"\nS\n",
       DefinitionKind::kCommand,
       {"Error while unloading commands"}},
      {"empty-structure-in-event-set",
       "#\n43,00,\"A\"\n01,\"S\"\nS\n{\n}\n",
       DefinitionKind::kEvent,
       {"Error while unloading events"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    FakeUserDialogs dialogs;
    DefinitionSet set = LoadDefinitionsFromText(row.text, row.kind, dialogs);
    ASSERT_TRUE(dialogs.records().empty());
    UnloadDefinitions(set, dialogs);
    EXPECT_TRUE(set.empty());
    EXPECT_EQ(ErrorTexts(dialogs, MessageIcon::kError), row.messages);
  }
}

}  // namespace
}  // namespace tarvo::vezazodir
