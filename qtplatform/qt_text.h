#pragma once
// Text between the core (std::string, UTF-8 throughout: names, messages, cells, log lines, the
// clipboard) and Qt (QString).

#include <QString>
#include <string>
#include <string_view>

namespace tarvo::qtplatform {

inline QString FromUtf8(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}
inline std::string ToUtf8(const QString& text) {
  return text.toUtf8().toStdString();
}

}  // namespace tarvo::qtplatform
