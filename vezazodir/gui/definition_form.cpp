#include "vezazodir/gui/definition_form.h"

#include <QGuiApplication>
#include <QPlainTextEdit>
#include <QScreen>
#include <QVBoxLayout>

#include "qtplatform/qt_text.h"
#include "vezazodir/defs/definition_listing.h"

namespace tarvo::vezazodir {

using qtplatform::FromUtf8;

TDefinitionForm::TDefinitionForm(const DefinitionSet& set, platform::UserDialogs& dialogs,
                                 QWidget* parent)
    : QDialog(parent), text_(new QPlainTextEdit(this)) {
  setObjectName(set.kind() == DefinitionKind::kCommand ? QStringLiteral("CommandDefForm")
                                                       : QStringLiteral("EventDefForm"));
  setWindowTitle(FromUtf8(ListingCaption(set.kind())));
  text_->setObjectName(QStringLiteral("Memo"));
  text_->setReadOnly(true);
  text_->setLineWrapMode(QPlainTextEdit::NoWrap);
  text_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  text_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  QFont fixed(QStringLiteral("Monospace"));
  fixed.setStyleHint(QFont::TypeWriter);
  text_->setFont(fixed);
  // The text box shows plain line feeds; the listing's CR LF is for files.
  text_->setPlainText(FromUtf8(ListDefinitions(set, dialogs, "\n")));

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(text_);

  // The middle third of the screen's width, three fifths of its height from a fifth down.
  const QScreen* screen = parent != nullptr && parent->screen() != nullptr
                              ? parent->screen()
                              : QGuiApplication::primaryScreen();
  if (screen != nullptr) {
    const QRect area = screen->geometry();
    setGeometry(area.x() + area.width() / 3, area.y() + area.height() / 5, area.width() / 3,
                area.height() * 3 / 5);
  }
}

QString TDefinitionForm::text() const {
  return text_->toPlainText();
}

void TDefinitionForm::ShowModal(const DefinitionSet& set, platform::UserDialogs& dialogs,
                                QWidget* parent) {
  TDefinitionForm form(set, dialogs, parent);
  form.exec();
}

}  // namespace tarvo::vezazodir
