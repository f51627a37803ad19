#include "qtplatform/qt_clipboard.h"

#include <QClipboard>
#include <QGuiApplication>

#include "qtplatform/qt_text.h"

namespace tarvo::qtplatform {

std::string QtClipboard::Text() const {
  return ToUtf8(QGuiApplication::clipboard()->text());
}

void QtClipboard::SetText(std::string_view text) {
  QGuiApplication::clipboard()->setText(FromUtf8(text));
}

}  // namespace tarvo::qtplatform
