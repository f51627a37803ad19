#pragma once
// DeferredMessages: the dialogs the workbench's core talks through. A message the core shows while
// a widget is inside its own event handler waits for the event loop instead: a modal box runs a
// nested loop, and there the widget may be destroyed under its handler (a cell editor closes and
// is deleted when the box takes the focus, while its key press is still on the stack). Widgets
// mark such handlers with a Scope.
//
// Questions need their answer at once and are never deferred; no marked handler asks one.

#include <QObject>

#include "platform/forwarding_dialogs.h"

namespace tarvo::vezazodir {

class DeferredMessages final : public platform::ForwardingUserDialogs {
 public:
  explicit DeferredMessages(platform::UserDialogs& target)
      : platform::ForwardingUserDialogs(target) {}

  /// While one lives, messages are shown from the event loop, in the order they came.
  class Scope {
   public:
    explicit Scope(DeferredMessages& messages) : messages_(messages) { ++messages_.depth_; }
    ~Scope() { --messages_.depth_; }
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

   private:
    DeferredMessages& messages_;
  };

  void ShowMessage(std::string_view text, std::string_view caption,
                   platform::MessageIcon icon) override;

 private:
  int depth_ = 0;
  QObject context_;  // posted messages die with it
};

}  // namespace tarvo::vezazodir
