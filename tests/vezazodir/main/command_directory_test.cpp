#include "vezazodir/main/command_directory.h"

#include <gtest/gtest.h>

#include <functional>

#include "tests/vezazodir/main/editor_driver.h"
#include "tests/vezazodir/main/temp_folder.h"
#include "vezazodir/main/command_directory_file.h"

namespace tarvo::vezazodir {
namespace {

using platform::Answer;
using platform::DialogRecord;
using platform::MessageIcon;
using tarvo::testing::Bytes;
using testing::EditorDriver;
using testing::TempFolder;

constexpr const char* kFilter = "Command Directory|*.dir";

const DialogRecord kSaveChanges = DialogRecord::YesNoCancel("Save changes to Commands?", "Confirm",
                                                            MessageIcon::kQuestion, Answer::kYes);
const DialogRecord kFolderInput = DialogRecord::Input("Input folder name", "Input folder name", "");
const DialogRecord kCommentInput =
    DialogRecord::Input("Comment for data packet", "Input comment", "");

DialogRecord SaveDialog(const std::string& initial) {
  return DialogRecord::SaveFile("Save Command Directory", kFilter, "dir", initial);
}

std::string Outline(const CommandTree& tree) {
  std::string out;
  for (const DirectoryItem* item : tree.Items()) {
    if (!out.empty()) out += ' ';
    if (item->level() == 1) out += '.';
    out += item->name();
    if (item->IsFolder()) out += '/';
  }
  return out;
}

class CommandDirectoryTest : public ::testing::Test {
 protected:
  // c1 F1/ .a .b F2/
  void MakeSample() {
    auto& tree = dir.tree();
    tree.Append(nullptr, ItemKind::kCommand, "c1", Bytes("02 52 00 00 00 52 03"));
    DirectoryItem* f1 = tree.Append(nullptr, ItemKind::kFolder, "F1");
    tree.Append(f1, ItemKind::kCommand, "a", Bytes("0A"));
    tree.Append(f1, ItemKind::kCommand, "b", Bytes("0B"));
    tree.Append(nullptr, ItemKind::kFolder, "F2");
  }
  DirectoryItem* Find(std::string_view name) {
    for (DirectoryItem* item : dir.tree().Items()) {
      if (item->name() == name) return item;
    }
    return nullptr;
  }

  TempFolder temp;
  EditorDriver d;
  CommandDirectory dir{d.dialogs, d.editor};
};

TEST_F(CommandDirectoryTest, LoadFailures) {
  MakeSample();
  EXPECT_FALSE(dir.LoadCommandDirectory(temp.File("missing.dir")));
  EXPECT_TRUE(dir.tree().empty());
  EXPECT_FALSE(dir.LoadCommandDirectory(temp.path().string()));  // a folder is no file

  temp.Write("bad.dir", "#\r\n\"A\"\r\n01\r\n% remark\r\n#\r\nB\r\n");
  EXPECT_TRUE(dir.LoadCommandDirectory(temp.File("bad.dir")));
  EXPECT_EQ(Outline(dir.tree()), "A");
  EXPECT_FALSE(dir.DirectoryModified());
  EXPECT_EQ(
      d.dialogs.records(),
      (std::vector<DialogRecord>{
          DialogRecord::Message(
              "Could not read Command Directory file: " + temp.File("missing.dir"), "Error",
              MessageIcon::kNone),
          DialogRecord::Message("Could not read Command Directory file: " + temp.path().string(),
                                "Error", MessageIcon::kNone),
          DialogRecord::Message("Error in " + temp.File("bad.dir") + ", line: 6", "Error",
                                MessageIcon::kNone)}));
}

TEST_F(CommandDirectoryTest, SaveWritesTheFileAndClearsModified) {
  MakeSample();
  dir.Drop(*Find("F2"), *Find("c1"));
  ASSERT_TRUE(dir.DirectoryModified());
  d.dialogs.QueueFileName(temp.File("out.dir"));
  EXPECT_EQ(dir.Save(), SaveOutcome::kSaved);
  EXPECT_FALSE(dir.DirectoryModified());
  EXPECT_EQ(dir.CurrentDirectoryFile(), temp.File("out.dir"));
  CommandTree again;
  ASSERT_TRUE(ReadCommandDirectory(temp.Read("out.dir"), again).ok);
  EXPECT_EQ(Outline(again), "F2/ c1 F1/ .a .b");

  // The dialog offers the name chosen last time.
  d.dialogs.QueueFileName(std::nullopt);
  EXPECT_EQ(dir.Save(), SaveOutcome::kCancelled);
  EXPECT_EQ(d.dialogs.records(), (std::vector<DialogRecord>{SaveDialog("commands.dir"),
                                                            SaveDialog(temp.File("out.dir"))}));
}

TEST_F(CommandDirectoryTest, FailedSaveKeepsModified) {
  MakeSample();
  std::filesystem::create_directory(temp.path() / "taken.dir");  // a folder: no file goes there
  dir.Drop(*Find("F2"), *Find("c1"));
  EXPECT_FALSE(dir.SaveCommandDirectory(temp.File("taken.dir")));
  EXPECT_TRUE(dir.DirectoryModified());
  EXPECT_TRUE(std::filesystem::is_directory(temp.path() / "taken.dir"));
  EXPECT_EQ(d.dialogs.records(),
            std::vector<DialogRecord>{DialogRecord::Message(
                "Could not create Command Directory file: " + temp.File("taken.dir"), "Error",
                MessageIcon::kNone)});
}

TEST_F(CommandDirectoryTest, OpenAsksAboutChangesFirst) {
  temp.Write("other.dir", "#\r\n\"X\"\r\n01\r\n");
  MakeSample();
  dir.SetCurrentDirectoryFile("start.dir");
  dir.Drop(*Find("F2"), *Find("c1"));

  d.dialogs.QueueAnswer(Answer::kCancel);
  dir.Open();
  EXPECT_EQ(Outline(dir.tree()), "F2/ c1 F1/ .a .b");
  EXPECT_EQ(dir.OpenDialogFileName(), "commands.dir");

  d.dialogs.QueueAnswer(Answer::kNo);
  d.dialogs.QueueFileName(std::nullopt);
  dir.Open();
  EXPECT_EQ(dir.OpenDialogFileName(), "start.dir");  // offered, then cancelled

  d.dialogs.QueueAnswer(Answer::kNo);
  d.dialogs.QueueFileName(temp.File("other.dir"));
  dir.Open();
  EXPECT_EQ(Outline(dir.tree()), "X");
  EXPECT_EQ(dir.OpenDialogFileName(), temp.File("other.dir"));
  EXPECT_EQ(dir.CurrentDirectoryFile(), "start.dir");  // only the Save dialog changes it
  EXPECT_TRUE(dir.DirectoryModified());                // loading leaves it alone

  // The chooser starts with CurrentDirectoryFile, so the name a cancel leaves is one the user saw.
  const DialogRecord offered =
      DialogRecord::OpenFile("Open Command Directory", kFilter, "dir", "start.dir");
  EXPECT_EQ(d.dialogs.records(), (std::vector<DialogRecord>{kSaveChanges, kSaveChanges, offered,
                                                            kSaveChanges, offered}));
}

TEST_F(CommandDirectoryTest, AskToSaveChangesAsksAgainAfterAFailedSave) {
  MakeSample();
  dir.Drop(*Find("F2"), *Find("c1"));
  const std::string unwritable = temp.File("no/such/folder/x.dir");
  d.dialogs.QueueAnswer(Answer::kYes);
  d.dialogs.QueueFileName(unwritable);
  d.dialogs.QueueAnswer(Answer::kYes);
  d.dialogs.QueueFileName(temp.File("ok.dir"));
  EXPECT_TRUE(dir.AskToSaveChanges());
  EXPECT_FALSE(dir.DirectoryModified());
  EXPECT_EQ(d.dialogs.records(),
            (std::vector<DialogRecord>{
                kSaveChanges, SaveDialog("commands.dir"),
                DialogRecord::Message("Could not create Command Directory file: " + unwritable,
                                      "Error", MessageIcon::kNone),
                kSaveChanges, SaveDialog(unwritable)}));

  // A cancelled Save dialog is the user's choice: no second question.
  dir.Drop(*Find("F2"), *Find("c1"));
  d.dialogs.Clear();
  d.dialogs.QueueAnswer(Answer::kYes);
  d.dialogs.QueueFileName(std::nullopt);
  EXPECT_TRUE(dir.AskToSaveChanges());
  EXPECT_EQ(d.dialogs.records().size(), 2u);
}

struct PlacementCase {
  const char* name;
  const char* selected;  // "" for none
  bool folder;           // New Command Folder, else Save bytes as command
  const char* outline;
  const char* selected_after;
};

class Placement : public CommandDirectoryTest,
                  public ::testing::WithParamInterface<PlacementCase> {};

TEST_P(Placement, NewItemsGoWhereTheSelectionSays) {
  const PlacementCase& row = GetParam();
  MakeSample();
  dir.Select(*row.selected ? Find(row.selected) : nullptr);
  d.Load("02 52");
  d.dialogs.QueueText("new");
  if (row.folder) {
    dir.NewCommandFolder();
  } else {
    dir.SaveBytesAsCommand();
  }
  EXPECT_EQ(Outline(dir.tree()), row.outline);
  EXPECT_EQ(dir.Selected() ? dir.Selected()->name() : "", row.selected_after);
  EXPECT_TRUE(dir.DirectoryModified());
}

const PlacementCase kPlacementCases[] = {
    {"folder_before_selected_top_command", "c1", true, "new/ c1 F1/ .a .b F2/", "c1"},
    {"folder_before_selected_folder", "F2", true, "c1 F1/ .a .b new/ F2/", "F2"},
    {"folder_at_the_end_for_a_command_in_a_folder", "a", true, "c1 F1/ .a .b F2/ new/", "a"},
    {"folder_at_the_end_without_selection", "", true, "c1 F1/ .a .b F2/ new/", ""},
    {"command_at_the_end_without_selection", "", false, "c1 F1/ .a .b F2/ new", ""},
    {"command_last_in_selected_folder", "F1", false, "c1 F1/ .a .b .new F2/", "new"},
    {"command_before_selected_command", "b", false, "c1 F1/ .a .new .b F2/", "new"},
    {"command_before_selected_top_command", "c1", false, "new c1 F1/ .a .b F2/", "new"},
};

INSTANTIATE_TEST_SUITE_P(Directory, Placement, ::testing::ValuesIn(kPlacementCases),
                         [](const auto& row) { return std::string(row.param.name); });

TEST_F(CommandDirectoryTest, FolderNameLength) {
  d.dialogs.QueueText(std::string(65, 'x'));
  d.dialogs.QueueText(std::string(64, 'y'));
  dir.NewCommandFolder();
  EXPECT_EQ(Outline(dir.tree()), std::string(64, 'y') + "/");
  EXPECT_EQ(
      d.dialogs.records(),
      (std::vector<DialogRecord>{
          kFolderInput,
          DialogRecord::Message("Groupname can have max. 64 characters", "Length error",
                                MessageIcon::kError),
          DialogRecord::Input("Input folder name", "Input folder name", std::string(65, 'x'))}));

  d.dialogs.Clear();
  d.dialogs.QueueText(std::nullopt);
  d.dialogs.QueueText("");
  dir.NewCommandFolder();
  dir.NewCommandFolder();
  EXPECT_EQ(dir.tree().TopCount(), 1u);
  EXPECT_EQ(d.dialogs.records().size(), 2u);
}

TEST_F(CommandDirectoryTest, SaveBytesAsCommandNeedsAComment) {
  d.Load("02 52 01");
  dir.Select(nullptr);
  d.dialogs.QueueText("");
  d.dialogs.QueueText("Read");
  dir.SaveBytesAsCommand();
  ASSERT_EQ(dir.tree().TopCount(), 1u);
  EXPECT_EQ(dir.tree().Top(0)->bytes(), Bytes("02 52 01"));
  EXPECT_EQ(d.dialogs.records(),
            (std::vector<DialogRecord>{
                kCommentInput,
                DialogRecord::Message("Please fill in a comment to describe data packet", "Error",
                                      MessageIcon::kNone),
                kCommentInput}));

  d.dialogs.Clear();
  d.dialogs.QueueText(std::nullopt);
  dir.SaveBytesAsCommand();
  EXPECT_EQ(dir.tree().TopCount(), 1u);
}

TEST_F(CommandDirectoryTest, SaveBytesAsCommandRefusesAHalfTypedByte) {
  d.Load("02 52");
  d.editor.EditCell(2, kHexRow, "5");
  dir.SaveBytesAsCommand();
  EXPECT_TRUE(dir.tree().empty());
  EXPECT_EQ(d.dialogs.records(),
            std::vector<DialogRecord>{DialogRecord::Message("Wrong value detected in cell 3",
                                                            "TarvoVezazodir", MessageIcon::kNone)});
}

TEST_F(CommandDirectoryTest, Delete) {
  MakeSample();
  dir.Delete();
  EXPECT_EQ(d.dialogs.records().back(),
            DialogRecord::Message("You have to select a command or folder", "TarvoVezazodir",
                                  MessageIcon::kNone));

  std::vector<DirectoryItem*> selections;
  dir.SetSelectionChanged([&](DirectoryItem* item) { selections.push_back(item); });
  dir.Select(Find("c1"));
  d.dialogs.QueueAnswer(Answer::kNo);
  dir.Delete();
  EXPECT_EQ(Outline(dir.tree()), "c1 F1/ .a .b F2/");
  EXPECT_FALSE(dir.DirectoryModified());

  d.dialogs.QueueAnswer(Answer::kYes);
  dir.Delete();
  dir.Select(Find("F1"));
  d.dialogs.QueueAnswer(Answer::kYes);
  dir.Delete();
  EXPECT_EQ(Outline(dir.tree()), "F2/");
  EXPECT_EQ(dir.Selected(), nullptr);
  EXPECT_EQ(selections, (std::vector<DirectoryItem*>{nullptr, nullptr}));
  EXPECT_TRUE(dir.DirectoryModified());
  EXPECT_FALSE(d.editor.SendEnabled());
  const auto& records = d.dialogs.records();
  ASSERT_EQ(records.size(), 4u);
  EXPECT_EQ(records[1], DialogRecord::YesNo("Delete Command <c1> ?", "Confirm",
                                            MessageIcon::kQuestion, Answer::kNo));
  EXPECT_EQ(records[3], DialogRecord::YesNo("Delete Folder <F1> with all it's Commands ?",
                                            "Confirm", MessageIcon::kQuestion, Answer::kNo));
}

TEST_F(CommandDirectoryTest, SelectionShowsTheCommandInTheEditor) {
  MakeSample();
  dir.Select(Find("c1"));
  EXPECT_EQ(d.PacketHex(), "02 52 00 00 00 52 03");
  EXPECT_TRUE(d.editor.SendEnabled());
  dir.Select(Find("F1"));
  EXPECT_EQ(d.PacketHex(), "");
  EXPECT_FALSE(d.editor.SendEnabled());
  dir.Select(Find("a"));
  dir.Select(nullptr);
  dir.Click();
  EXPECT_EQ(d.PacketHex(), "0A");  // nothing selected: the editor keeps its bytes
  EXPECT_FALSE(d.editor.SendEnabled());
}

TEST_F(CommandDirectoryTest, DoubleClickSendsCommandsOnly) {
  dir.DoubleClick();  // empty tree: nothing at all
  EXPECT_TRUE(d.dialogs.records().empty());

  MakeSample();
  dir.Select(Find("F1"));
  dir.DoubleClick();
  EXPECT_TRUE(d.link.sent.empty());
  EXPECT_FALSE(d.editor.SendEnabled());

  dir.Select(Find("c1"));
  dir.DoubleClick();
  ASSERT_EQ(d.link.sent.size(), 1u);
  EXPECT_EQ(d.link.sent[0], Bytes("02 52 00 00 00 52 03"));

  // Enter sends whatever the editor holds, an empty editor after selecting a folder too.
  dir.Select(Find("F2"));
  dir.EnterKey();
  ASSERT_EQ(d.link.sent.size(), 2u);
  EXPECT_TRUE(d.link.sent[1].empty());
}

TEST_F(CommandDirectoryTest, DropChangesTheTreeUnlessOnItself) {
  MakeSample();
  EXPECT_TRUE(dir.Drop(*Find("c1"), *Find("c1")));
  EXPECT_FALSE(dir.DirectoryModified());
  EXPECT_FALSE(dir.Drop(*Find("F2"), *Find("a")));
  EXPECT_FALSE(dir.DirectoryModified());
  dir.Select(Find("c1"));
  EXPECT_TRUE(dir.Drop(*Find("c1"), *Find("F2")));
  EXPECT_EQ(Outline(dir.tree()), "F1/ .a .b F2/ .c1");
  EXPECT_TRUE(dir.DirectoryModified());
  EXPECT_EQ(dir.Selected(), Find("c1"));
}

}  // namespace
}  // namespace tarvo::vezazodir
