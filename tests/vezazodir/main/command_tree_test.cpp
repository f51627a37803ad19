#include "vezazodir/main/command_tree.h"

#include <gtest/gtest.h>

#include <functional>

#include "vezazodir/main/command_drop.h"

namespace tarvo::vezazodir {
namespace {

// Names in tree order; a folder's commands indented by two spaces; folders end in "/".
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

// The tree of the drag and drop table: c1 F1/ .a .b F2/ c2
struct Sample {
  Sample() {
    c1 = tree.Append(nullptr, ItemKind::kCommand, "c1");
    f1 = tree.Append(nullptr, ItemKind::kFolder, "F1");
    a = tree.Append(f1, ItemKind::kCommand, "a");
    b = tree.Append(f1, ItemKind::kCommand, "b");
    f2 = tree.Append(nullptr, ItemKind::kFolder, "F2");
    c2 = tree.Append(nullptr, ItemKind::kCommand, "c2");
  }
  DirectoryItem* Find(std::string_view name) const {
    for (DirectoryItem* item : tree.Items()) {
      if (item->name() == name) return item;
    }
    return nullptr;
  }
  CommandTree tree;
  DirectoryItem *c1, *f1, *a, *b, *f2, *c2;
};

struct DropCase {
  const char* name;
  const char* dragged;
  const char* target;
  bool accepted;
  const char* outline;  // after the drop (the starting outline when refused)
};

class DropRules : public ::testing::TestWithParam<DropCase> {};

TEST_P(DropRules, AcceptAndPlace) {
  const DropCase& row = GetParam();
  Sample s;
  DirectoryItem& dragged = *s.Find(row.dragged);
  DirectoryItem& target = *s.Find(row.target);
  EXPECT_EQ(CanDrop(dragged, target), row.accepted);
  if (row.accepted) {
    const DropPlace place = PlaceForDrop(s.tree, dragged, target);
    s.tree.Move(&dragged, place.parent, place.row);
  }
  EXPECT_EQ(Outline(s.tree), row.outline);
}

const DropCase kDropCases[] = {
    {"command_on_folder_becomes_its_last", "c1", "F1", true, "F1/ .a .b .c1 F2/ c2"},
    {"command_on_empty_folder", "c2", "F2", true, "c1 F1/ .a .b F2/ .c2"},
    {"command_on_top_command_goes_before_it", "c2", "c1", true, "c2 c1 F1/ .a .b F2/"},
    {"command_on_command_in_folder_joins_it", "c1", "b", true, "F1/ .a .c1 .b F2/ c2"},
    {"folder_command_on_top_command_leaves_folder", "a", "c2", true, "c1 F1/ .b F2/ a c2"},
    {"folder_command_on_its_own_folder_becomes_last", "a", "F1", true, "c1 F1/ .b .a F2/ c2"},
    {"folder_command_on_sibling_goes_before", "b", "a", true, "c1 F1/ .b .a F2/ c2"},
    {"folder_on_folder_goes_before_it", "F2", "F1", true, "c1 F2/ F1/ .a .b c2"},
    {"folder_on_top_command_goes_before_it", "F1", "c2", true, "c1 F2/ F1/ .a .b c2"},
    {"folder_on_command_in_folder_is_refused", "F2", "a", false, "c1 F1/ .a .b F2/ c2"},
    {"folder_on_its_own_command_is_refused", "F1", "b", false, "c1 F1/ .a .b F2/ c2"},
    {"command_on_itself_stays", "b", "b", true, "c1 F1/ .a .b F2/ c2"},
    {"folder_on_itself_stays", "F1", "F1", true, "c1 F1/ .a .b F2/ c2"},
    {"folder_on_next_item_stays", "F1", "F2", true, "c1 F1/ .a .b F2/ c2"},
};

INSTANTIATE_TEST_SUITE_P(Tree, DropRules, ::testing::ValuesIn(kDropCases),
                         [](const auto& row) { return std::string(row.param.name); });

class RecordingObserver : public CommandTreeObserver {
 public:
  void BeginInsert(DirectoryItem* parent, int row) override { Log("insert", parent, row); }
  void EndInsert() override { log += "; "; }
  void BeginRemove(DirectoryItem* parent, int row) override { Log("remove", parent, row); }
  void EndRemove() override { log += "; "; }
  void BeginMove(DirectoryItem* from, int from_row, DirectoryItem* to, int to_row) override {
    Log("move", from, from_row);
    Log(" to", to, to_row);
  }
  void EndMove() override { log += "; "; }
  void BeginReset() override { log += "reset"; }
  void EndReset() override { log += "; "; }
  std::string log;

 private:
  void Log(const char* what, DirectoryItem* parent, int row) {
    log += std::string(what) + " " + (parent ? parent->name() : "top") + ":" + std::to_string(row);
  }
};

TEST(CommandTree, AnnouncesChangesAsAnItemModelNeedsThem) {
  Sample s;
  RecordingObserver observer;
  s.tree.SetObserver(&observer);
  s.tree.Insert(nullptr, 1, ItemKind::kCommand, "new");
  s.tree.Move(s.c1, nullptr, 4);  // before c2: the row counts the rows before the move
  s.tree.Move(s.c2, s.f1, 0);
  s.tree.Move(s.a, s.f1, 2);  // already right before row 2: no change, no announcement
  s.tree.Remove(s.f1);
  s.tree.Clear();
  EXPECT_EQ(observer.log,
            "insert top:1; move top:0 to top:4; move top:4 to F1:0; remove top:1; reset; ");
}

TEST(CommandTree, ItemsKeepTheirAddressAcrossMoves) {
  Sample s;
  s.tree.Move(s.a, nullptr, 0);
  EXPECT_EQ(s.tree.Top(0), s.a);
  EXPECT_EQ(s.a->parent(), nullptr);
  EXPECT_EQ(s.tree.RowOf(*s.c1), 1);
  EXPECT_EQ(s.tree.At(s.f1, 0), s.b);
  EXPECT_EQ(s.tree.At(s.f1, 1), nullptr);
  EXPECT_EQ(s.b->parent(), s.f1);
}

// "NAME" finds a top-level command, "FOLDER/NAME" one in a folder; the first in tree order wins.
TEST(CommandTreeTest, FindsCommandsByFolderAndName) {
  CommandTree tree;
  DirectoryItem* top = tree.Append(nullptr, ItemKind::kCommand, "Reset");
  DirectoryItem* folder = tree.Append(nullptr, ItemKind::kFolder, "Local");
  DirectoryItem* in_folder = tree.Append(folder, ItemKind::kCommand, "Reset");
  DirectoryItem* slashed = tree.Append(folder, ItemKind::kCommand, "a/b");
  DirectoryItem* prefix = tree.Append(nullptr, ItemKind::kFolder, "Loc");
  DirectoryItem* in_prefix = tree.Append(prefix, ItemKind::kCommand, "al/x");
  tree.Append(nullptr, ItemKind::kFolder, "Empty");
  DirectoryItem* twin = tree.Append(nullptr, ItemKind::kCommand, "Reset");

  const struct {
    std::string_view path;
    DirectoryItem* found;
  } cases[] = {
      {"Reset", top},          {"Local/Reset", in_folder}, {"Local/a/b", slashed},
      {"Loc/al/x", in_prefix}, {"Local", nullptr},         {"Empty", nullptr},
      {"Empty/", nullptr},     {"Local/", nullptr},        {"/Reset", nullptr},
      {"", nullptr},           {"Local/Res", nullptr},     {"Lo/Reset", nullptr},
  };
  for (const auto& c : cases) EXPECT_EQ(tree.FindCommand(c.path), c.found) << c.path;
  EXPECT_NE(twin, top);
}

}  // namespace
}  // namespace tarvo::vezazodir
