#include "vezazodir/gui/tool_widgets.h"

#include <QPlainTextEdit>
#include <QStringDecoder>

#include "qtplatform/qt_text.h"

namespace tarvo::vezazodir {

using qtplatform::FromUtf8;

QFont FixedPitchFont(std::string_view family) {
  QFont font(FromUtf8(family));
  font.setStyleHint(QFont::TypeWriter);
  font.setFixedPitch(true);
  return font;
}

QPlainTextEdit* MakeStatusArea(std::string_view family, QWidget* parent) {
  auto* area = new QPlainTextEdit(parent);
  area->setReadOnly(true);
  area->setLineWrapMode(QPlainTextEdit::NoWrap);
  area->setFont(FixedPitchFont(family));
  return area;
}

QString FromToolText(std::string_view text) {
  QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  QString decoded = utf8.decode(QByteArrayView(text.data(), static_cast<qsizetype>(text.size())));
  if (!utf8.hasError()) return decoded;
  return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace tarvo::vezazodir
