#pragma once
// StderrDialogs: the user dialogs of a command-line program, which has nobody to click a button.
//
// Every dialog becomes one line "CAPTION: TEXT" (just the non-empty part when caption or text is
// empty), ended by one '\n'; the text is written as it is, its own line breaks included. Questions
// take their default answer. Text input and file choosers print their caption and prompt the same
// way and answer nullopt, as if the user had cancelled, so the core takes its cancel path and the
// user sees what was skipped.

#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>

#include "platform/user_dialogs.h"

namespace tarvo::platform {

class StderrDialogs final : public UserDialogs {
 public:
  /// Writes to std::cerr.
  StderrDialogs();
  /// Writes to `out`, which must outlive this object.
  explicit StderrDialogs(std::ostream& out) : out_(out) {}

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
  void Print(std::string_view caption, std::string_view text);

  std::ostream& out_;
};

}  // namespace tarvo::platform
