#include "vezazodir/gui/sdp_wizard_form.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <algorithm>

#include "qtplatform/qt_text.h"

namespace tarvo::vezazodir {

using qtplatform::FromUtf8;
namespace {

constexpr int kIntroMargin = 6;  // the text's margin inside its frame

}  // namespace

TCreateSdpRecordForm::TCreateSdpRecordForm(platform::UserDialogs& dialogs, LoadPacketFunction load,
                                           QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      dialogs_(dialogs),
      load_(std::move(load)),
      next_(new QPushButton(FromUtf8(kSdpNextButton), this)),
      cancel_(new QPushButton(FromUtf8(kSdpCancelButton), this)) {
  setObjectName(QStringLiteral("CreateSdpRecordForm"));
  setWindowTitle(FromUtf8(kSdpWizardCaption));

  auto* intro = new QPlainTextEdit(this);
  intro->setObjectName(QStringLiteral("Memo_Intro"));
  intro->setReadOnly(true);
  QStringList lines;
  for (std::string_view line : SdpWizard::IntroLines()) lines << FromUtf8(line);
  intro->setPlainText(lines.join(QLatin1Char('\n')));
  // The lines are broken where they should be: the box shows them whole, none wrapped.
  intro->setLineWrapMode(QPlainTextEdit::NoWrap);
  intro->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  intro->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  int widest = 0;
  for (const QString& line : lines) {
    widest = std::max(widest, intro->fontMetrics().horizontalAdvance(line));
  }
  const int frame = 2 * (intro->frameWidth() + kIntroMargin);
  intro->setFixedSize(widest + frame,
                      intro->fontMetrics().lineSpacing() * static_cast<int>(lines.size()) + frame);

  auto* group = new QGroupBox(FromUtf8(kSdpProfileGroup), this);
  group->setObjectName(QStringLiteral("RadioGroup_Profile"));
  auto* group_layout = new QVBoxLayout(group);
  const auto entries = SdpWizard::Entries();
  for (std::size_t i = 0; i < entries.size(); ++i) {
    auto* button = new QRadioButton(FromUtf8(entries[i].label), group);
    button->setEnabled(entries[i].enabled());
    button->setChecked(i == wizard_.Selected());
    connect(button, &QRadioButton::toggled, this, [this, i](bool on) {
      if (on) wizard_.Select(i);
    });
    group_layout->addWidget(button);
    entries_.push_back(button);
  }

  next_->setObjectName(QStringLiteral("Button_Next"));
  next_->setDefault(true);
  cancel_->setObjectName(QStringLiteral("Button_Cancel"));
  cancel_->setAutoDefault(false);
  connect(next_, &QPushButton::clicked, this, &TCreateSdpRecordForm::Next);
  connect(cancel_, &QPushButton::clicked, this, &QWidget::close);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(next_);
  buttons->addWidget(cancel_);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(intro);
  layout->addWidget(group);
  layout->addLayout(buttons);
}

TGenericSdpForm* TCreateSdpRecordForm::pageForm(SdpProfile profile) const {
  return pages_.at(static_cast<std::size_t>(profile));
}

void TCreateSdpRecordForm::Next() {
  SdpPage& page = wizard_.Next();
  TGenericSdpForm*& form = pages_.at(static_cast<std::size_t>(page.info().profile));
  if (form == nullptr) {
    // A sibling of this page over the main window rather than its child: its own window, which
    // stays when this one hides.
    QWidget* owner = parentWidget() != nullptr ? parentWidget() : this;
    form = new TGenericSdpForm(page, dialogs_, load_, owner);
    connect(form, &TGenericSdpForm::backRequested, this, [this] {
      show();
      raise();
      activateWindow();
    });
  }
  hide();
  form->show();
  form->raise();
  form->activateWindow();
}

}  // namespace tarvo::vezazodir
