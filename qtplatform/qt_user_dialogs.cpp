#include "qtplatform/qt_user_dialogs.h"

#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QStringList>

#include "qtplatform/qt_text.h"

namespace tarvo::qtplatform {
namespace {

QMessageBox::Icon BoxIcon(platform::MessageIcon icon) {
  switch (icon) {
    case platform::MessageIcon::kInformation: return QMessageBox::Information;
    case platform::MessageIcon::kWarning: return QMessageBox::Warning;
    case platform::MessageIcon::kError: return QMessageBox::Critical;
    case platform::MessageIcon::kQuestion: return QMessageBox::Question;
    case platform::MessageIcon::kNone: break;
  }
  return QMessageBox::NoIcon;
}

QMessageBox::StandardButton BoxButton(platform::Answer answer) {
  switch (answer) {
    case platform::Answer::kYes: return QMessageBox::Yes;
    case platform::Answer::kNo: return QMessageBox::No;
    case platform::Answer::kCancel: break;
  }
  return QMessageBox::Cancel;
}

// "*.*" means every file on the system the filter form comes from; Qt's "*.*" would skip names
// without a point.
QString QtPatterns(const QString& patterns) {
  QStringList list = patterns.split(';', Qt::SkipEmptyParts);
  for (QString& pattern : list) {
    pattern = pattern.trimmed();
    if (pattern == QLatin1String("*.*")) pattern = QStringLiteral("*");
  }
  return list.join(' ');
}

}  // namespace

QString QtFileFilter(std::string_view filter) {
  const QStringList parts = FromUtf8(filter).split('|');
  QStringList filters;
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    QString description = parts[i].trimmed();
    if (const qsizetype bracket = description.indexOf('('); bracket > 0) {
      description = description.left(bracket).trimmed();
    }
    filters << QStringLiteral("%1 (%2)").arg(description, QtPatterns(parts[i + 1]));
  }
  return filters.join(QStringLiteral(";;"));
}

void QtUserDialogs::ShowMessage(std::string_view text, std::string_view caption,
                                platform::MessageIcon icon) {
  QMessageBox box(BoxIcon(icon), FromUtf8(caption), FromUtf8(text), QMessageBox::Ok, parent_);
  box.exec();
}

platform::Answer QtUserDialogs::AskYesNo(std::string_view text, std::string_view caption,
                                         platform::MessageIcon icon,
                                         platform::Answer default_answer) {
  return Ask(text, caption, icon, default_answer, false);
}

platform::Answer QtUserDialogs::AskYesNoCancel(std::string_view text, std::string_view caption,
                                               platform::MessageIcon icon,
                                               platform::Answer default_answer) {
  return Ask(text, caption, icon, default_answer, true);
}

platform::Answer QtUserDialogs::Ask(std::string_view text, std::string_view caption,
                                    platform::MessageIcon icon, platform::Answer default_answer,
                                    bool with_cancel) {
  QMessageBox::StandardButtons buttons = QMessageBox::Yes | QMessageBox::No;
  if (with_cancel) buttons |= QMessageBox::Cancel;
  QMessageBox box(BoxIcon(icon), FromUtf8(caption), FromUtf8(text), buttons, parent_);
  box.setDefaultButton(BoxButton(default_answer));
  // Closing the box with its frame or Escape is a cancel where there is one, else a no.
  box.setEscapeButton(with_cancel ? QMessageBox::Cancel : QMessageBox::No);
  switch (box.exec()) {
    case QMessageBox::Yes: return platform::Answer::kYes;
    case QMessageBox::No: return platform::Answer::kNo;
    default: break;
  }
  return with_cancel ? platform::Answer::kCancel : platform::Answer::kNo;
}

std::optional<std::string> QtUserDialogs::InputText(std::string_view caption,
                                                    std::string_view prompt,
                                                    std::string_view initial) {
  bool ok = false;
  const QString text = QInputDialog::getText(parent_, FromUtf8(caption), FromUtf8(prompt),
                                             QLineEdit::Normal, FromUtf8(initial), &ok);
  if (!ok) return std::nullopt;
  return ToUtf8(text);
}

std::optional<std::string> QtUserDialogs::OpenFileName(std::string_view title,
                                                       std::string_view filter,
                                                       std::string_view default_extension,
                                                       std::string_view initial_name) {
  return ChooseFile(false, title, filter, default_extension, initial_name);
}

std::optional<std::string> QtUserDialogs::SaveFileName(std::string_view title,
                                                       std::string_view filter,
                                                       std::string_view default_extension,
                                                       std::string_view initial_name) {
  return ChooseFile(true, title, filter, default_extension, initial_name);
}

std::optional<std::string> QtUserDialogs::ChooseFile(bool save, std::string_view title,
                                                     std::string_view filter,
                                                     std::string_view default_extension,
                                                     std::string_view initial_name) {
  QFileDialog dialog(parent_, FromUtf8(title), QStringLiteral("."));
  dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
  if (!filter.empty()) dialog.setNameFilter(QtFileFilter(filter));
  if (!default_extension.empty()) dialog.setDefaultSuffix(FromUtf8(default_extension));
  if (!initial_name.empty())
    dialog.selectFile(QFile::decodeName(std::string(initial_name).c_str()));
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  return QFile::encodeName(dialog.selectedFiles().front()).toStdString();
}

}  // namespace tarvo::qtplatform
