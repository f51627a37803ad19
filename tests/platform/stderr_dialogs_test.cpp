#include "platform/stderr_dialogs.h"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>

namespace tarvo::platform {
namespace {

struct Row {
  const char* name;
  std::function<void(UserDialogs&)> show;
  const char* output;
};

TEST(StderrDialogs, EachDialogIsOneCaptionTextLine) {
  const Row rows[] = {
      {"message",
       [](UserDialogs& d) {
         d.ShowMessage("Cannot open UART", "Transport error", MessageIcon::kError);
       },
       "Transport error: Cannot open UART\n"},
      {"text-keeps-its-line-breaks",
       [](UserDialogs& d) {
         d.ShowMessage("Could not send packet\nCOM port not open", "Error", MessageIcon::kError);
       },
       "Error: Could not send packet\nCOM port not open\n"},
      {"no-caption", [](UserDialogs& d) { d.ShowMessage("Done", "", MessageIcon::kInformation); },
       "Done\n"},
      {"question",
       [](UserDialogs& d) {
         d.AskYesNoCancel("Save changes to Commands?", "Confirm", MessageIcon::kQuestion,
                          Answer::kNo);
       },
       "Confirm: Save changes to Commands?\n"},
      {"input-shows-caption-and-prompt",
       [](UserDialogs& d) { d.InputText("New command", "Name:", "x"); }, "New command: Name:\n"},
      {"file-chooser-shows-its-title",
       [](UserDialogs& d) { d.SaveFileName("Save Commands", "*.dir", "dir", "commands.dir"); },
       "Save Commands\n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    std::ostringstream out;
    StderrDialogs dialogs(out);
    row.show(dialogs);
    EXPECT_EQ(out.str(), row.output);
  }
}

TEST(StderrDialogs, QuestionsTakeTheDefaultAndChoosersCancel) {
  std::ostringstream out;
  StderrDialogs dialogs(out);
  EXPECT_EQ(dialogs.AskYesNo("a", "b", MessageIcon::kQuestion, Answer::kNo), Answer::kNo);
  EXPECT_EQ(dialogs.AskYesNo("a", "b", MessageIcon::kQuestion, Answer::kYes), Answer::kYes);
  EXPECT_EQ(dialogs.AskYesNoCancel("a", "b", MessageIcon::kQuestion, Answer::kCancel),
            Answer::kCancel);
  EXPECT_EQ(dialogs.InputText("a", "b", "initial"), std::nullopt);
  EXPECT_EQ(dialogs.OpenFileName("a", "b", "c", "d"), std::nullopt);
  EXPECT_EQ(dialogs.SaveFileName("a", "b", "c", "d"), std::nullopt);
}

}  // namespace
}  // namespace tarvo::platform
