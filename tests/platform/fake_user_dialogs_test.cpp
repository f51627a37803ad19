#include "platform/fakes/fake_user_dialogs.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace tarvo::platform {
namespace {

TEST(FakeUserDialogs, RecordsEveryDialogInOrderAndAnswersFromTheQueues) {
  FakeUserDialogs dialogs;
  dialogs.QueueAnswer(Answer::kNo);
  dialogs.QueueAnswer(Answer::kCancel);
  dialogs.QueueText("MyCommand");
  dialogs.QueueText(std::nullopt);
  dialogs.QueueFileName("/tmp/a.dir");
  dialogs.QueueFileName(std::nullopt);

  dialogs.ShowMessage("Cannot open UART", "Transport error", MessageIcon::kError);
  EXPECT_EQ(dialogs.AskYesNo("Delete?", "Confirm", MessageIcon::kQuestion, Answer::kYes),
            Answer::kNo);
  EXPECT_EQ(dialogs.AskYesNoCancel("Save changes to Commands?", "Confirm", MessageIcon::kWarning,
                                   Answer::kYes),
            Answer::kCancel);
  EXPECT_EQ(dialogs.InputText("Comment", "Name:", "old"), "MyCommand");
  EXPECT_EQ(dialogs.InputText("Comment", "Name:", ""), std::nullopt);
  EXPECT_EQ(dialogs.OpenFileName("Open", "Dir (*.dir)|*.dir", "dir", ""), "/tmp/a.dir");
  EXPECT_EQ(dialogs.SaveFileName("Save", "Dir (*.dir)|*.dir", "dir", "commands.dir"), std::nullopt);

  const std::vector<DialogRecord> expected = {
      DialogRecord::Message("Cannot open UART", "Transport error", MessageIcon::kError),
      DialogRecord::YesNo("Delete?", "Confirm", MessageIcon::kQuestion, Answer::kYes),
      DialogRecord::YesNoCancel("Save changes to Commands?", "Confirm", MessageIcon::kWarning,
                                Answer::kYes),
      DialogRecord::Input("Comment", "Name:", "old"),
      DialogRecord::Input("Comment", "Name:", ""),
      DialogRecord::OpenFile("Open", "Dir (*.dir)|*.dir", "dir"),
      DialogRecord::SaveFile("Save", "Dir (*.dir)|*.dir", "dir", "commands.dir"),
  };
  EXPECT_EQ(dialogs.records(), expected);
  EXPECT_EQ(dialogs.PendingReplies(), 0u);
}

TEST(FakeUserDialogs, QuestionWithoutAQueuedReplyThrowsAndStaysRecordedAsUnanswered) {
  struct Row {
    const char* name;
    void (*ask)(FakeUserDialogs&);
  };
  const Row rows[] = {
      {"yes-no",
       [](FakeUserDialogs& d) { d.AskYesNo("Sure?", "Q", MessageIcon::kQuestion, Answer::kNo); }},
      {"yes-no-cancel",
       [](FakeUserDialogs& d) {
         d.AskYesNoCancel("Sure?", "Q", MessageIcon::kQuestion, Answer::kNo);
       }},
      {"input-text", [](FakeUserDialogs& d) { d.InputText("Q", "Sure?", ""); }},
      {"open-file", [](FakeUserDialogs& d) { d.OpenFileName("Q", "", "", ""); }},
      {"save-file", [](FakeUserDialogs& d) { d.SaveFileName("Q", "", "", ""); }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    FakeUserDialogs dialogs;
    try {
      row.ask(dialogs);
      ADD_FAILURE() << "no exception";
    } catch (const std::logic_error& error) {
      EXPECT_NE(std::string(error.what()).find("\"Q\""), std::string::npos) << error.what();
    }
    ASSERT_EQ(dialogs.records().size(), 1u);
    EXPECT_TRUE(dialogs.records()[0].unanswered);
  }
}

TEST(FakeUserDialogs, RepliesGoOnlyToTheirOwnKindOfDialog) {
  FakeUserDialogs dialogs;
  dialogs.QueueFileName("x.dir");
  EXPECT_THROW(dialogs.InputText("Comment", "Name:", ""), std::logic_error);
  EXPECT_THROW(dialogs.AskYesNo("Sure?", "Q", MessageIcon::kQuestion, Answer::kNo),
               std::logic_error);
  EXPECT_EQ(dialogs.PendingReplies(), 1u);
  EXPECT_EQ(dialogs.OpenFileName("Open", "", "", ""), "x.dir");
}

TEST(FakeUserDialogs, CancelIsNotAnAnswerToAYesNoQuestion) {
  FakeUserDialogs dialogs;
  dialogs.QueueAnswer(Answer::kCancel);
  EXPECT_THROW(dialogs.AskYesNo("Sure?", "Q", MessageIcon::kQuestion, Answer::kNo),
               std::logic_error);
}

TEST(FakeUserDialogs, ClearForgetsRecordsAndReplies) {
  FakeUserDialogs dialogs;
  dialogs.QueueAnswer(Answer::kYes);
  dialogs.ShowMessage("a", "b", MessageIcon::kNone);
  dialogs.Clear();
  EXPECT_TRUE(dialogs.records().empty());
  EXPECT_EQ(dialogs.PendingReplies(), 0u);
}

TEST(FakeClipboard, HoldsTheLastTextSet) {
  FakeClipboard clipboard;
  EXPECT_EQ(clipboard.Text(), "");
  clipboard.SetText("02 52 00");
  clipboard.SetText("02 52 01");
  EXPECT_EQ(clipboard.Text(), "02 52 01");
}

}  // namespace
}  // namespace tarvo::platform
