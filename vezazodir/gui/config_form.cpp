#include "vezazodir/gui/config_form.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QVBoxLayout>

#include "qtplatform/qt_text.h"

namespace tarvo::vezazodir {

using qtplatform::FromUtf8;
using qtplatform::ToUtf8;
namespace {

QGroupBox* Group(const QString& title, std::initializer_list<QWidget*> controls, QWidget* parent) {
  auto* box = new QGroupBox(title, parent);
  auto* layout = new QVBoxLayout(box);
  for (QWidget* control : controls) layout->addWidget(control);
  return box;
}

}  // namespace

TConfigForm::TConfigForm(UartSettings& settings, std::function<void()> apply, QWidget* parent)
    : QDialog(parent, Qt::Tool), settings_(settings), apply_(std::move(apply)) {
  setObjectName(QStringLiteral("ConfigForm"));
  setWindowTitle(tr("Config"));
  setModal(true);

  port_ = new QLineEdit(this);
  port_->setObjectName(QStringLiteral("PortEdit"));
  port_->setMaxLength(static_cast<int>(kPortEditMaxLength));
  bps_ = new QLineEdit(this);
  bps_->setObjectName(QStringLiteral("BpsEdit"));
  bps_->setMaxLength(static_cast<int>(kBpsEditMaxLength));
  for (QLineEdit* edit : {port_, bps_}) edit->installEventFilter(this);

  one_stop_ = AddRadio("Rb1StopBit", tr("1 stop bit"));
  two_stop_ = AddRadio("Rb2StopBits", tr("2 stop bits"));
  parity_none_ = AddRadio("RbParityNone", tr("None"));
  parity_odd_ = AddRadio("RbParityOdd", tr("Odd"));
  parity_even_ = AddRadio("RbParityEven", tr("Even"));
  rts_low_ = AddRadio("RbLowLevel", tr("Low-level driver"));
  rts_high_ = AddRadio("RbHighLevel", tr("High-level driver"));
  rts_manual_ = AddRadio("RbManual", tr("Manual"));
  cts_ = new QCheckBox(tr("CTS output flow control"), this);
  cts_->setObjectName(QStringLiteral("CtsCheckBox"));

  auto* port_box = new QGroupBox(tr("Port"), this);
  auto* port_layout = new QFormLayout(port_box);
  port_layout->addRow(tr("COM#"), port_);
  port_layout->addRow(tr("Speed (bps)"), bps_);

  auto* uart = new QGroupBox(tr("UART Configuration"), this);
  uart->setObjectName(QStringLiteral("GroupBox_UartCfg"));
  auto* grid = new QGridLayout(uart);
  grid->addWidget(port_box, 0, 0);
  grid->addWidget(Group(tr("Stop bits"), {one_stop_, two_stop_}, uart), 0, 1);
  grid->addWidget(Group(tr("Parity"), {parity_none_, parity_odd_, parity_even_}, uart), 1, 0);
  grid->addWidget(Group(tr("RTS input flow control"), {rts_low_, rts_high_, rts_manual_}, uart), 1,
                  1);
  grid->addWidget(cts_, 2, 0, 1, 2);

  auto* ok = new QPushButton(tr("OK"), this);
  ok->setObjectName(QStringLiteral("Button1"));
  ok->setDefault(true);
  connect(ok, &QPushButton::clicked, this, [this] {
    StoreControls();
    if (apply_) apply_();
    accept();
  });

  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(ok);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(uart);
  layout->addLayout(buttons);
  layout->setSizeConstraint(QLayout::SetFixedSize);
  LoadControls();
}

QRadioButton* TConfigForm::AddRadio(const char* name, const QString& text) {
  auto* button = new QRadioButton(text, this);
  button->setObjectName(QLatin1String(name));
  return button;
}

void TConfigForm::LoadControls() {
  port_->setText(FromUtf8(settings_.port_text));
  bps_->setText(FromUtf8(settings_.speed_text));
  (settings_.stop_bits == platform::StopBits::kTwo ? two_stop_ : one_stop_)->setChecked(true);
  switch (settings_.parity) {
    case platform::Parity::kOdd: parity_odd_->setChecked(true); break;
    case platform::Parity::kEven: parity_even_->setChecked(true); break;
    default: parity_none_->setChecked(true); break;
  }
  switch (settings_.rts_mode) {
    case RtsMode::kHighLevelDriver: rts_high_->setChecked(true); break;
    case RtsMode::kManual: rts_manual_->setChecked(true); break;
    case RtsMode::kLowLevelDriver: rts_low_->setChecked(true); break;
  }
  cts_->setChecked(settings_.cts);
}

void TConfigForm::StoreControls() const {
  settings_.port_text = ToUtf8(port_->text());
  settings_.speed_text = ToUtf8(bps_->text());
  settings_.stop_bits =
      two_stop_->isChecked() ? platform::StopBits::kTwo : platform::StopBits::kOne;
  settings_.parity = parity_odd_->isChecked()    ? platform::Parity::kOdd
                     : parity_even_->isChecked() ? platform::Parity::kEven
                                                 : platform::Parity::kNone;
  settings_.rts_mode = rts_manual_->isChecked() ? RtsMode::kManual
                       : rts_high_->isChecked() ? RtsMode::kHighLevelDriver
                                                : RtsMode::kLowLevelDriver;
  settings_.cts = cts_->isChecked();
}

void TConfigForm::showEvent(QShowEvent* event) {
  LoadControls();
  QDialog::showEvent(event);
  if (const QScreen* screen = this->screen(); screen != nullptr) {
    QRect frame = frameGeometry();
    frame.moveCenter(screen->availableGeometry().center());
    move(frame.topLeft());
  }
}

void TConfigForm::done(int result) {
  StoreControls();
  QDialog::done(result);
}

bool TConfigForm::eventFilter(QObject* watched, QEvent* event) {
  auto* edit = qobject_cast<QLineEdit*>(watched);
  if (edit == nullptr) return QDialog::eventFilter(watched, event);
  if (event->type() == QEvent::KeyPress) {
    const QString text = static_cast<QKeyEvent*>(event)->text();
    if (!text.isEmpty() && text.front().isPrint() && !UartEditKeyPasses(text.front().unicode())) {
      return true;  // dropped
    }
  } else if (event->type() == QEvent::FocusOut) {
    std::string text = ToUtf8(edit->text());
    if (edit == port_) {
      LeavePortEdit(text);
    } else {
      LeaveSpeedEdit(text);
    }
    if (FromUtf8(text) != edit->text()) edit->setText(FromUtf8(text));
  }
  return QDialog::eventFilter(watched, event);
}

}  // namespace tarvo::vezazodir
