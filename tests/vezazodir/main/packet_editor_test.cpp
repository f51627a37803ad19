#include "vezazodir/main/packet_editor.h"

#include <gtest/gtest.h>

#include <functional>

#include "tests/vezazodir/main/editor_driver.h"
#include "vezazodir/main/hex_pair.h"
#include "vezazodir/main/latin1_text.h"

namespace tarvo::vezazodir {
namespace {

using platform::DialogRecord;
using platform::MessageIcon;
using tarvo::testing::Bytes;
using testing::EditorDriver;

const DialogRecord kHexOnly =
    DialogRecord::Message("Use hex characters only: 0 - 9 , A - F", "Error", MessageIcon::kNone);
const DialogRecord kNoText = DialogRecord::Message("The clipboard does not contain text!", "Info",
                                                   MessageIcon::kInformation);
const DialogRecord kNotHex = DialogRecord::Message(
    "The clipboard does not contain text of ASCII hex chars!", "Info", MessageIcon::kInformation);
const DialogRecord kOddHex = DialogRecord::Message(
    "The clipboard does not contain text with equal number of ASCII hex chars!", "Info",
    MessageIcon::kInformation);
const DialogRecord kTooShort =
    DialogRecord::Message("Could not calculate checksum\nPacket should be at least 7 bytes",
                          "Error", MessageIcon::kError);
const DialogRecord kPortClosed =
    DialogRecord::Message("Could not send packet\nCOM port not open", "Error", MessageIcon::kError);

DialogRecord WrongValue(int cell) {
  return DialogRecord::Message("Wrong value detected in cell " + std::to_string(cell),
                               "TarvoVezazodir", MessageIcon::kNone);
}

// One user session on the grid and what it leaves behind.
struct EditorCase {
  const char* name;
  std::function<void(EditorDriver&)> act;
  std::string packet;  // hex row up to the packet's end, as shown
  std::vector<DialogRecord> dialogs;
  int cursor_column;
  bool send_enabled;
};

class EditorRules : public ::testing::TestWithParam<EditorCase> {};

TEST_P(EditorRules, LeaveTheGridAsExpected) {
  const EditorCase& row = GetParam();
  EditorDriver d;
  row.act(d);
  EXPECT_EQ(d.PacketHex(), row.packet);
  EXPECT_EQ(d.dialogs.records(), row.dialogs);
  EXPECT_EQ(d.editor.CursorColumn(), row.cursor_column);
  EXPECT_EQ(d.editor.SendEnabled(), row.send_enabled);
}

const EditorCase kEditorCases[] = {
    {"two_digits_fill_a_byte_and_step_on",
     [](EditorDriver& d) { d.Type("02"); },
     "02",
     {},
     1,
     true},
    {"typed_case_is_kept", [](EditorDriver& d) { d.Type("0aFf"); }, "0a Ff", {}, 2, true},
    {"one_digit_disables_send", [](EditorDriver& d) { d.Type("025"); }, "02 5", {}, 1, false},
    {"letter_g_is_dropped_by_the_key_filter",
     [](EditorDriver& d) { d.Type("0G2"); },
     "02",
     {},
     1,
     true},
    {"point_passes_the_filter_then_fails_the_hex_check",
     [](EditorDriver& d) { d.Type(".1"); },
     "",
     {kHexOnly},
     0,
     false},
    {"backspace_passes_the_filter", [](EditorDriver& d) { d.Type("0\b12"); }, "12", {}, 1, true},
    {"character_row_gives_its_code",
     [](EditorDriver& d) {
       d.Type("0252000000");
       d.Goto(4, kCharRow);
       d.Type("a");
     },
     "02 52 00 00 61",
     {},
     5,
     true},
    {"character_e9_gives_e9",
     [](EditorDriver& d) {
       d.Goto(0, kCharRow);
       d.Type("\u00e9");
     },
     "E9",
     {},
     1,
     true},
    {"character_beyond_8_bits_is_a_question_mark",
     [](EditorDriver& d) {
       d.Goto(0, kCharRow);
       d.Type("\u20ac");
     },
     "3F",
     {},
     1,
     true},
    {"last_column_does_not_step_on",
     [](EditorDriver& d) {
       d.Goto(kEditorColumns - 1);
       d.Type("41");
     },
     "",
     {},
     kEditorColumns - 1,
     true},  // column 0 is free, so the packet is empty
    {"erased_column_cuts_the_packet_when_leaving",
     [](EditorDriver& d) {
       d.Load("02 52 00 03 00 55 01 02 03 03");
       d.Goto(3);
       d.editor.EditCell(3, kHexRow, "");
       d.editor.LeaveGrid();
     },
     "02 52 00",
     {},
     3,
     false},
    {"partial_column_is_reported_when_leaving",
     [](EditorDriver& d) {
       d.Type("0252000000");
       d.Type("5");
       d.Goto(9);
       d.editor.LeaveGrid();
     },
     "02 52 00 00 00 5",
     {WrongValue(6)},
     5,
     false},
    {"only_the_first_partial_column_is_reported",
     [](EditorDriver& d) {
       d.Load("02 52 00 00");
       d.editor.EditCell(1, kHexRow, "5");
       d.editor.EditCell(2, kHexRow, "0");
       d.editor.LeaveGrid();
     },
     "02 5 0 00",
     {WrongValue(2)},
     1,
     false},
    {"delete_frees_from_the_cursor_on",
     [](EditorDriver& d) {
       d.Load("02 52 00 00 00 52 03");
       d.Goto(3);
       d.editor.DeleteToEnd();
     },
     "02 52 00",
     {},
     3,
     true},
    {"delete_at_column_0_disables_send",
     [](EditorDriver& d) {
       d.Load("02 52");
       d.Goto(0);
       d.editor.DeleteToEnd();
     },
     "",
     {},
     0,
     false},
    {"click_beyond_the_bytes_lands_after_them",
     [](EditorDriver& d) {
       d.Type("0252");
       d.editor.ClickCell(10, kCharRow);
     },
     "02 52",
     {},
     2,
     true},
    {"click_inside_the_bytes_stays",
     [](EditorDriver& d) {
       d.Type("025203");
       d.editor.ClickCell(1, kHexRow);
     },
     "02 52 03",
     {},
     1,
     true},
    {"paste_hex_pairs",
     [](EditorDriver& d) {
       d.clipboard.SetText("0252");
       d.editor.Paste();
     },
     "02 52",
     {},
     0,
     false},
    {"paste_odd_number_of_digits",
     [](EditorDriver& d) {
       d.clipboard.SetText("025");
       d.editor.Paste();
     },
     "",
     {kOddHex},
     0,
     false},
    {"paste_pairs_with_a_space",
     [](EditorDriver& d) {
       d.clipboard.SetText("02 52");
       d.editor.Paste();
     },
     "",
     {kNotHex},
     0,
     false},
    {"paste_with_a_line_break",
     [](EditorDriver& d) {
       d.clipboard.SetText("0252\n");
       d.editor.Paste();
     },
     "",
     {kNotHex},
     0,
     false},
    {"paste_without_text",
     [](EditorDriver& d) {
       d.clipboard.SetText("");
       d.editor.Paste();
     },
     "",
     {kNoText},
     0,
     false},
    {"paste_characters_in_row_1",
     [](EditorDriver& d) {
       d.Goto(0, kCharRow);
       d.clipboard.SetText("Hi\u00e9");
       d.editor.Paste();
     },
     "48 69 E9",
     {},
     0,
     false},
    {"paste_beyond_the_last_column_is_dropped",
     [](EditorDriver& d) {
       d.Load(std::string("00*339"));
       d.Goto(kEditorColumns - 1);
       d.clipboard.SetText("abcd");
       d.editor.Paste();
     },
     std::string("00 ") +
         [] {
           std::string s;
           for (int i = 0; i < 338; ++i) s += "00 ";
           return s;
         }() +
         "ab",
     {},
     kEditorColumns - 1,
     true},
    {"calc_fills_length_and_checksum",
     [](EditorDriver& d) {
       d.Type("02520000000003");
       d.editor.CalcChecksumAndLength();
     },
     "02 52 00 00 00 52 03",
     {},
     7,
     true},
    {"calc_on_six_bytes_changes_nothing",
     [](EditorDriver& d) {
       d.Type("025201020304");
       d.editor.CalcChecksumAndLength();
     },
     "02 52 01 02 03 04",
     {kTooShort},
     6,
     true},
    {"calc_refuses_a_half_typed_opcode",
     [](EditorDriver& d) {
       d.Load("02 52 00 00 00 00 03");
       d.editor.EditCell(2, kHexRow, "5");
       d.editor.CalcChecksumAndLength();
     },
     "02 52 5 00 00 00 03",
     {WrongValue(3)},
     2,
     false},
    {"row_1_emptied_disables_send_and_keeps_row_0",
     [](EditorDriver& d) {
       d.Type("41");
       d.editor.EditCell(0, kCharRow, "");
     },
     "41",
     {},
     1,
     false},
    {"longer_text_pasted_into_a_cell_keeps_its_text",
     [](EditorDriver& d) {
       d.Goto(0);
       d.editor.EditCell(0, kHexRow, "0252");
     },
     "0252",
     {},
     0,
     false},
    {"show_folder_empties_the_grid",
     [](EditorDriver& d) {
       d.Load("02 52");
       d.editor.ShowFolderInEditor();
     },
     "",
     {},
     0,
     false},
};

INSTANTIATE_TEST_SUITE_P(Grid, EditorRules, ::testing::ValuesIn(kEditorCases),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(PacketEditor, ColumnStatesFollowTheHexRow) {
  EditorDriver d;
  d.Type("02");
  d.editor.EditCell(1, kHexRow, "5");
  d.editor.EditCell(2, kHexRow, "");
  EXPECT_EQ(d.editor.State(0), ColumnState::kComplete);
  EXPECT_EQ(d.editor.State(1), ColumnState::kPartial);
  EXPECT_EQ(d.editor.State(2), ColumnState::kErased);
  EXPECT_EQ(d.editor.State(3), ColumnState::kFree);
  EXPECT_EQ(d.editor.Text(0, kCharRow), "\x02");
}

TEST(PacketEditor, CalcOn340BytesWritesLength333) {
  EditorDriver d;
  std::vector<uint8_t> packet(kEditorColumns, 0x00);
  packet[0] = 0x02;
  packet[1] = 0x52;
  packet[2] = 0x10;
  d.editor.LoadPacketIntoEditor(packet);
  EXPECT_EQ(d.editor.Text(3, kHexRow), "4D");
  EXPECT_EQ(d.editor.Text(4, kHexRow), "01");
  EXPECT_EQ(d.editor.Text(5, kHexRow), HexByte(0x52 + 0x10 + 0x4D + 0x01));
  EXPECT_EQ(d.editor.Text(4, kCharRow), "\x01");
}

TEST(PacketEditor, LoadPacketIntoEditor) {
  EditorDriver d;
  d.editor.LoadPacketIntoEditor({});
  EXPECT_EQ(d.editor.PacketLength(), 0);
  EXPECT_FALSE(d.editor.SendEnabled());

  d.Type("1111111111");
  d.editor.LoadPacketIntoEditor(Bytes("02 52 30 FF FF FF 01 02 03"));
  EXPECT_EQ(d.PacketHex(), "02 52 30 02 00 84 01 02 03");
  EXPECT_TRUE(d.editor.SendEnabled());
  EXPECT_TRUE(d.dialogs.records().empty());

  // Too short for a frame: the message, the bytes as given, and Send enabled all the same.
  d.editor.LoadPacketIntoEditor(Bytes("02 52"));
  EXPECT_EQ(d.PacketHex(), "02 52");
  EXPECT_TRUE(d.editor.SendEnabled());
  EXPECT_EQ(d.dialogs.records(), std::vector<DialogRecord>{kTooShort});
}

TEST(PacketEditor, SendHandsTheBytesToTheLinkUnchanged) {
  EditorDriver d;
  d.Type("0252ff");  // not a frame at all: sent as it is
  EXPECT_TRUE(d.editor.Send());
  ASSERT_EQ(d.link.sent.size(), 1u);
  EXPECT_EQ(d.link.sent[0], Bytes("02 52 FF"));

  d.editor.ShowFolderInEditor();
  EXPECT_TRUE(d.editor.Send());  // Enter in the tree sends whatever the editor holds
  EXPECT_EQ(d.link.sent.back(), std::vector<uint8_t>{});
}

TEST(PacketEditor, SendRefusals) {
  EditorDriver d;
  d.Type("0252");
  d.link.open = false;
  EXPECT_FALSE(d.editor.Send());
  EXPECT_EQ(d.dialogs.records(), std::vector<DialogRecord>{kPortClosed});

  // A half-typed byte has no value: neither sent nor stored.
  d.dialogs.Clear();
  d.link.open = true;
  d.Type("0");
  EXPECT_FALSE(d.editor.Send());
  EXPECT_EQ(d.editor.BytesForCommand(), std::nullopt);
  EXPECT_EQ(d.dialogs.records(), (std::vector<DialogRecord>{WrongValue(3), WrongValue(3)}));
  EXPECT_TRUE(d.link.sent.empty());
}

TEST(PacketEditor, BytesForCommandStopAtTheFirstErasedColumn) {
  EditorDriver d;
  d.Load("02 52 00 03");
  d.editor.EditCell(2, kHexRow, "");
  EXPECT_EQ(d.editor.BytesForCommand(), Bytes("02 52"));
}

TEST(PacketEditor, ShowCommandTakesAtMost340Bytes) {
  EditorDriver d;
  d.editor.ShowCommandInEditor(std::vector<uint8_t>(400, 0x41));
  EXPECT_EQ(d.editor.PacketLength(), kEditorColumns);
  EXPECT_TRUE(d.editor.SendEnabled());
}

TEST(PacketEditor, GenerateBreakGoesToTheLink) {
  EditorDriver d;
  d.editor.GenerateBreak();
  EXPECT_EQ(d.link.breaks, 1);
}

TEST(PacketEditor, NotificationsTellTheGridWhatChanged) {
  EditorDriver d;
  std::vector<std::pair<int, int>> cells;
  std::vector<bool> send;
  d.editor.SetCellsChanged([&](int first, int last) { cells.emplace_back(first, last); });
  d.editor.SetSendEnabledChanged([&](bool on) { send.push_back(on); });
  d.Type("02");
  d.Type("5");
  EXPECT_EQ(cells, (std::vector<std::pair<int, int>>{{0, 0}, {0, 0}, {1, 1}}));
  EXPECT_EQ(send, (std::vector<bool>{true, false}));
}

TEST(HexPair, ReadsTheFirstTwoCharacters) {
  EXPECT_EQ(ParseHexPair("0a"), 0x0A);
  EXPECT_EQ(ParseHexPair("Ff"), 0xFF);
  EXPECT_EQ(ParseHexPair("12zz"), 0x12);
  EXPECT_EQ(ParseHexPair("1"), std::nullopt);
  EXPECT_EQ(ParseHexPair("1."), std::nullopt);
  EXPECT_EQ(ParseHexPair("g1"), std::nullopt);
  EXPECT_EQ(HexByte(0xE9), "E9");
}

TEST(Latin1Text, CharactersStandForBytes) {
  EXPECT_EQ(Latin1Bytes("A\u00e9\u20ac"), Bytes("41 E9 3F"));
  EXPECT_EQ(Latin1Bytes("\xE9\xC3"), Bytes("E9 C3"));  // not UTF-8: each byte for itself
  EXPECT_EQ(Latin1Bytes("\xC0\x80"), Bytes("C0 80"));  // an overlong form is no character
  EXPECT_EQ(Latin1Char(0xE9), "\u00e9");
  EXPECT_EQ(Latin1Char(0x00), std::string(1, '\0'));
}

}  // namespace
}  // namespace tarvo::vezazodir
