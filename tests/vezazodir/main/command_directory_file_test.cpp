#include "vezazodir/main/command_directory_file.h"

#include <gtest/gtest.h>

#include "tests/support/hex.h"
#include "vezazodir/main/hex_pair.h"

namespace tarvo::vezazodir {
namespace {

using tarvo::testing::Bytes;

// The tree as one line per item: "name=HEX" for a command, "name/" for a folder, a folder's
// commands indented by two spaces.
std::string Outline(const CommandTree& tree) {
  std::string out;
  for (const DirectoryItem* item : tree.Items()) {
    if (item->level() == 1) out += "  ";
    out += item->name();
    if (item->IsFolder()) {
      out += "/";
    } else {
      out += "=";
      for (uint8_t b : item->bytes()) out += HexByte(b);
    }
    out += "\n";
  }
  return out;
}

std::string Crlf(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

TEST(CommandDirectoryFile, WritesTheExampleLayout) {
  CommandTree tree;
  tree.Append(nullptr, ItemKind::kCommand, "Reset", Bytes("02 52 08 00 00 5A 03"));
  DirectoryItem* setup = tree.Append(nullptr, ItemKind::kFolder, "Setup");
  tree.Append(setup, ItemKind::kCommand, "Read name", Bytes("02 52 00 00 00 52 03"));
  tree.Append(nullptr, ItemKind::kCommand, "Other", Bytes("02 52 01 00 00 53 03"));
  EXPECT_EQ(WriteCommandDirectory(tree), Crlf("#\n"
                                              "\"Reset\"\n"
                                              "02,52,08,00,00,5A,03\n"
                                              "#\n"
                                              "\"Setup\"\n"
                                              "{\n"
                                              "  #\n"
                                              "  \"Read name\"\n"
                                              "  02,52,00,00,00,52,03\n"
                                              "#\n"
                                              "}\n"
                                              "#\n"
                                              "\"Other\"\n"
                                              "02,52,01,00,00,53,03\n"));
}

TEST(CommandDirectoryFile, RoundTripKeepsTheTree) {
  CommandTree tree;
  DirectoryItem* empty = tree.Append(nullptr, ItemKind::kFolder, "Empty");
  tree.Append(nullptr, ItemKind::kCommand, "After the empty folder", Bytes("01"));
  DirectoryItem* full = tree.Append(nullptr, ItemKind::kFolder, "Full");
  tree.Append(full, ItemKind::kCommand, "No bytes", {});
  tree.Append(full, ItemKind::kCommand, "All bytes", std::vector<uint8_t>(340, 0xAB));
  DirectoryItem* last = tree.Append(nullptr, ItemKind::kFolder, "Last folder");
  tree.Append(last, ItemKind::kCommand, "Caf\u00e9", Bytes("FF"));
  (void)empty;

  const std::string text = WriteCommandDirectory(tree);
  CommandTree again;
  const DirectoryReadResult result = ReadCommandDirectory(text, again);
  EXPECT_TRUE(result.ok) << "line " << result.error_line;
  EXPECT_EQ(Outline(again), Outline(tree));
  EXPECT_EQ(WriteCommandDirectory(again), text);
  EXPECT_EQ(again.TopCount(), 4u);
  EXPECT_EQ(again.Top(1)->level(), 0);  // not swallowed by the empty folder before it
}

TEST(CommandDirectoryFile, NamesAreCutTo256BytesWithoutSplittingACharacter) {
  CommandTree tree;
  tree.Append(nullptr, ItemKind::kCommand, std::string(300, 'x'), {});
  tree.Append(nullptr, ItemKind::kCommand, std::string(255, 'y') + "\u00e9", {});
  tree.Append(nullptr, ItemKind::kCommand, "two\r\nlines", {});
  CommandTree again;
  ASSERT_TRUE(ReadCommandDirectory(WriteCommandDirectory(tree), again).ok);
  ASSERT_EQ(again.TopCount(), 3u);
  EXPECT_EQ(again.Top(0)->name(), std::string(256, 'x'));
  EXPECT_EQ(again.Top(1)->name(), std::string(255, 'y'));
  EXPECT_EQ(again.Top(2)->name(), "two  lines");
}

struct ReadCase {
  const char* name;
  std::string text;
  std::string outline;     // what the tree holds afterwards
  std::size_t error_line;  // 0: no error
};

class ReadRules : public ::testing::TestWithParam<ReadCase> {};

TEST_P(ReadRules, GiveTheTreeAndTheErrorLine) {
  const ReadCase& row = GetParam();
  CommandTree tree;
  const DirectoryReadResult result = ReadCommandDirectory(row.text, tree);
  EXPECT_EQ(Outline(tree), row.outline);
  EXPECT_EQ(result.ok, row.error_line == 0);
  EXPECT_EQ(result.error_line, row.error_line);
}

const ReadCase kReadCases[] = {
    {"empty_file", "", "", 0},
    {"lf_line_ends_and_no_final_line_end", "#\n\"A\"\n01,02", "A=0102\n", 0},
    {"text_after_the_bytes", "#\r\n\"A\"\r\n02,52,00 then a remark\r\n", "A=025200\n", 0},
    {"pair_followed_by_other_text_ends_the_list", "#\n\"A\"\n0252\n", "A=02\n", 0},
    {"leading_spaces_before_the_bytes", "#\n\"A\"\n    0A\n", "A=0A\n", 0},
    {"empty_bytes_line", "#\n\"A\"\n   \n", "A=\n", 0},
    {"comment_lines_anywhere", "% top\n#\n% between\n\"A\"\n%\n01\n", "A=01\n", 0},
    {"comment_counts_as_a_line", "% one\n% two\n#\nno quote\n", "", 4},
    {"number_sign_anywhere_starts_an_entry", "x # y\n\"A\"\n01\n", "A=01\n", 0},
    {"name_without_quote", "#\n\"A\"\n01\n#\nB\n02\n", "A=01\n", 5},
    {"empty_name", "#\n\"\"\n01\n", "", 2},
    {"name_up_to_the_next_quote", "#\nx \"A b\" y \"z\"\n01\n", "A b=01\n", 0},
    {"name_without_closing_quote", "#\n\"Open\n01\n", "Open=01\n", 0},
    {"bad_pair", "#\n\"A\"\n01,0G\n", "", 3},
    {"comma_without_a_pair", "#\n\"A\"\n01,\n", "", 3},
    {"single_digit", "#\n\"A\"\n1\n", "", 3},
    {"items_before_an_error_stay",
     "#\n\"A\"\n01\n#\n\"F\"\n{\n  #\n  \"B\"\n  02\n  #\n  \"C\"\n  zz\n", "A=01\nF/\n  B=02\n",
     12},
    {"folder_closed_by_brace_name", "#\n\"F\"\n{\n#\n}\n#\n\"A\"\n01\n", "F/\nA=01\n", 0},
    {"folder_open_until_closed", "#\n\"F\"\n{\n#\n\"A\"\n01\n", "F/\n  A=01\n", 0},
    {"brace_inside_a_folder_is_no_folder", "#\n\"F\"\n{\n#\n\"G\"\n{\n", "F/\n", 6},
    {"closing_brace_outside_a_folder_is_a_bad_name", "#\n}\n", "", 2},
    {"final_brace_is_ignored", "#\n\"F\"\n{\n}\n", "F/\n", 0},
    {"other_lines_are_ignored", "hello\n\n#\n\"A\"\n01\nworld\n", "A=01\n", 0},
    {"at_most_340_pairs",
     "#\n\"A\"\n" +
         [] {
           std::string s = "00";
           for (int i = 0; i < 340; ++i) s += ",00";  // 341 pairs, 1022 characters
           return s + "\n";
         }(),
     "A=" + std::string(680, '0') + "\n", 0},
    {"line_of_1023_characters", "#\n\"" + std::string(1021, 'n') + "\"\n01\n",
     std::string(256, 'n') + "=01\n", 0},
    {"line_of_1024_characters", "#\n\"A\"\n01\n% " + std::string(1022, 'c') + "\n", "A=01\n", 4},
};

INSTANTIATE_TEST_SUITE_P(File, ReadRules, ::testing::ValuesIn(kReadCases),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(CommandDirectoryFile, ErrorMessage) {
  EXPECT_EQ(DirectoryErrorMessage("my.dir", 12), "Error in my.dir, line: 12");
}

}  // namespace
}  // namespace tarvo::vezazodir
