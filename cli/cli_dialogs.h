#pragma once
// The CLI's user: every message box becomes a "CAPTION: TEXT" line on stderr, questions take their
// default answer, and the messages shown with an error icon are counted, so a command can exit 1
// when the core reported a failure.

#include "platform/stderr_dialogs.h"

namespace tarvo::cli {

class CliDialogs final : public platform::UserDialogs {
 public:
  int errors() const { return errors_; }

  void ShowMessage(std::string_view text, std::string_view caption,
                   platform::MessageIcon icon) override {
    if (icon == platform::MessageIcon::kError) ++errors_;
    out_.ShowMessage(text, caption, icon);
  }
  platform::Answer AskYesNo(std::string_view text, std::string_view caption,
                            platform::MessageIcon icon, platform::Answer default_answer) override {
    return out_.AskYesNo(text, caption, icon, default_answer);
  }
  platform::Answer AskYesNoCancel(std::string_view text, std::string_view caption,
                                  platform::MessageIcon icon,
                                  platform::Answer default_answer) override {
    return out_.AskYesNoCancel(text, caption, icon, default_answer);
  }
  std::optional<std::string> InputText(std::string_view caption, std::string_view prompt,
                                       std::string_view initial) override {
    return out_.InputText(caption, prompt, initial);
  }
  std::optional<std::string> OpenFileName(std::string_view title, std::string_view filter,
                                          std::string_view default_extension) override {
    return out_.OpenFileName(title, filter, default_extension);
  }
  std::optional<std::string> SaveFileName(std::string_view title, std::string_view filter,
                                          std::string_view default_extension,
                                          std::string_view initial_name) override {
    return out_.SaveFileName(title, filter, default_extension, initial_name);
  }

 private:
  platform::StderrDialogs out_;
  int errors_ = 0;
};

}  // namespace tarvo::cli
