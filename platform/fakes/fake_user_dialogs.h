#pragma once
// FakeUserDialogs: the scripted user of the core's tests. It records every message and question in
// the order shown, and answers from queues the test fills beforehand.
//
// A question with nothing queued for it is a fault in the test script or in the code under test:
// the fake records it (with `unanswered` set) and throws std::logic_error naming the question. The
// record stays even when the code under test swallows the exception, so comparing records() still
// fails.
//
// FakeClipboard keeps the clipboard text in a string.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/user_dialogs.h"

namespace tarvo::platform {

enum class DialogKind : uint8_t {
  kMessage,
  kYesNo,
  kYesNoCancel,
  kInputText,
  kOpenFileName,
  kSaveFileName
};

struct DialogRecord {
  DialogKind kind = DialogKind::kMessage;
  std::string text;     // message, question or input prompt; empty for file choosers
  std::string caption;  // caption, or the file chooser's title
  MessageIcon icon = MessageIcon::kNone;
  std::optional<Answer> default_answer;  // questions only
  std::string initial;                   // input's initial text, file chooser's initial name
  std::string filter;                    // file choosers only
  std::string default_extension;         // file choosers only
  bool unanswered = false;               // asked while its answer queue was empty

  // The record each UserDialogs call makes, with the call's own parameters in the same order, so a
  // test's expected records read like the calls.
  static DialogRecord Message(std::string_view text, std::string_view caption, MessageIcon icon);
  static DialogRecord YesNo(std::string_view text, std::string_view caption, MessageIcon icon,
                            Answer default_answer);
  static DialogRecord YesNoCancel(std::string_view text, std::string_view caption, MessageIcon icon,
                                  Answer default_answer);
  static DialogRecord Input(std::string_view caption, std::string_view prompt,
                            std::string_view initial);
  static DialogRecord OpenFile(std::string_view title, std::string_view filter,
                               std::string_view default_extension,
                               std::string_view initial_name = {});
  static DialogRecord SaveFile(std::string_view title, std::string_view filter,
                               std::string_view default_extension, std::string_view initial_name);

  bool operator==(const DialogRecord&) const = default;
};

/// Readable test failure output.
std::ostream& operator<<(std::ostream& out, const DialogRecord& record);
std::ostream& operator<<(std::ostream& out, DialogKind kind);

class FakeUserDialogs final : public UserDialogs {
 public:
  /// Answer to the next AskYesNo or AskYesNoCancel (kCancel for AskYesNo throws std::logic_error).
  void QueueAnswer(Answer answer) { answers_.push_back(answer); }
  /// Result of the next InputText; nullopt means the user cancelled.
  void QueueText(std::optional<std::string> text) { texts_.push_back(std::move(text)); }
  /// Result of the next OpenFileName or SaveFileName; nullopt means the user cancelled.
  void QueueFileName(std::optional<std::string> name) { file_names_.push_back(std::move(name)); }

  const std::vector<DialogRecord>& records() const { return records_; }
  /// Queued replies nobody asked for yet; a finished script leaves none.
  std::size_t PendingReplies() const {
    return answers_.size() + texts_.size() + file_names_.size();
  }
  /// Forgets the records and the queued replies.
  void Clear();

  void ShowMessage(std::string_view text, std::string_view caption, MessageIcon icon) override;
  Answer AskYesNo(std::string_view text, std::string_view caption, MessageIcon icon,
                  Answer default_answer) override;
  Answer AskYesNoCancel(std::string_view text, std::string_view caption, MessageIcon icon,
                        Answer default_answer) override;
  std::optional<std::string> InputText(std::string_view caption, std::string_view prompt,
                                       std::string_view initial) override;
  std::optional<std::string> OpenFileName(std::string_view title, std::string_view filter,
                                          std::string_view default_extension,
                                          std::string_view initial_name) override;
  std::optional<std::string> SaveFileName(std::string_view title, std::string_view filter,
                                          std::string_view default_extension,
                                          std::string_view initial_name) override;

 private:
  Answer Ask(DialogRecord record);
  std::optional<std::string> Reply(DialogRecord record,
                                   std::deque<std::optional<std::string>>& queue);
  [[noreturn]] void Unanswered(std::string_view why);

  std::vector<DialogRecord> records_;
  std::deque<Answer> answers_;
  std::deque<std::optional<std::string>> texts_;
  std::deque<std::optional<std::string>> file_names_;
};

class FakeClipboard final : public Clipboard {
 public:
  std::string Text() const override { return text_; }
  void SetText(std::string_view text) override { text_ = text; }

 private:
  std::string text_;
};

}  // namespace tarvo::platform
