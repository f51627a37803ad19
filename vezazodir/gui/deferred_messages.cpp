#include "vezazodir/gui/deferred_messages.h"

#include <QMetaObject>
#include <string>

namespace tarvo::vezazodir {

void DeferredMessages::ShowMessage(std::string_view text, std::string_view caption,
                                   platform::MessageIcon icon) {
  if (depth_ == 0) {
    target().ShowMessage(text, caption, icon);
    return;
  }
  QMetaObject::invokeMethod(
      &context_,
      [this, text = std::string(text), caption = std::string(caption), icon] {
        target().ShowMessage(text, caption, icon);
      },
      Qt::QueuedConnection);
}

}  // namespace tarvo::vezazodir
