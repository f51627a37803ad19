#pragma once
// The CLI's user: every message box becomes a "CAPTION: TEXT" line on stderr, questions take their
// default answer, and the messages shown with an error icon are counted, so a command can exit 1
// when the core reported a failure.

#include "platform/forwarding_dialogs.h"
#include "platform/stderr_dialogs.h"

namespace tarvo::cli {

namespace detail {
struct StderrDialogsMember {
  platform::StderrDialogs stderr_dialogs;
};
}  // namespace detail

class CliDialogs final : private detail::StderrDialogsMember,
                         public platform::ForwardingUserDialogs {
 public:
  CliDialogs() : platform::ForwardingUserDialogs(stderr_dialogs) {}
  int errors() const { return errors_; }

  void ShowMessage(std::string_view text, std::string_view caption,
                   platform::MessageIcon icon) override {
    if (icon == platform::MessageIcon::kError) ++errors_;
    target().ShowMessage(text, caption, icon);
  }

 private:
  int errors_ = 0;
};

}  // namespace tarvo::cli
