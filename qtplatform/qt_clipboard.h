#pragma once
// QtClipboard: the system clipboard's text for the core, as UTF-8.

#include "platform/user_dialogs.h"

namespace tarvo::qtplatform {

class QtClipboard final : public platform::Clipboard {
 public:
  /// Empty when the clipboard holds no text.
  std::string Text() const override;
  void SetText(std::string_view text) override;
};

}  // namespace tarvo::qtplatform
