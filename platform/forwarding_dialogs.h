#pragma once
// ForwardingUserDialogs: passes every call on to another UserDialogs. Derive from it to change one
// call (what a message does, say) and keep the others as they are.

#include "platform/user_dialogs.h"

namespace tarvo::platform {

class ForwardingUserDialogs : public UserDialogs {
 public:
  explicit ForwardingUserDialogs(UserDialogs& target) : target_(target) {}
  // Deleted so that wrapping another forwarder never copies its target by mistake: the copy
  // constructor would be the better match for a derived forwarder passed as the target.
  ForwardingUserDialogs(const ForwardingUserDialogs&) = delete;
  ForwardingUserDialogs& operator=(const ForwardingUserDialogs&) = delete;

  void ShowMessage(std::string_view text, std::string_view caption, MessageIcon icon) override {
    target_.ShowMessage(text, caption, icon);
  }
  Answer AskYesNo(std::string_view text, std::string_view caption, MessageIcon icon,
                  Answer default_answer) override {
    return target_.AskYesNo(text, caption, icon, default_answer);
  }
  Answer AskYesNoCancel(std::string_view text, std::string_view caption, MessageIcon icon,
                        Answer default_answer) override {
    return target_.AskYesNoCancel(text, caption, icon, default_answer);
  }
  std::optional<std::string> InputText(std::string_view caption, std::string_view prompt,
                                       std::string_view initial) override {
    return target_.InputText(caption, prompt, initial);
  }
  std::optional<std::string> OpenFileName(std::string_view title, std::string_view filter,
                                          std::string_view default_extension,
                                          std::string_view initial_name) override {
    return target_.OpenFileName(title, filter, default_extension, initial_name);
  }
  std::optional<std::string> SaveFileName(std::string_view title, std::string_view filter,
                                          std::string_view default_extension,
                                          std::string_view initial_name) override {
    return target_.SaveFileName(title, filter, default_extension, initial_name);
  }

 protected:
  UserDialogs& target() { return target_; }

 private:
  UserDialogs& target_;
};

}  // namespace tarvo::platform
