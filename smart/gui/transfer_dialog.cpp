#include "smart/gui/transfer_dialog.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

#include "qtplatform/qt_text.h"
#include "smart/serial/serial_exception.h"
#include "smart/ui/panel_controller.h"
#include "smart/ui/spp_transfer_windows.h"

namespace tarvo::smart {

using qtplatform::FromUtf8;

QPushButton* TransferButton(const char* caption, const char* object_name, QWidget* parent) {
  auto* button = new QPushButton(QString::fromUtf8(caption), parent);
  button->setObjectName(QLatin1String(object_name));
  button->setAccessibleName(QString::fromUtf8(caption).remove(QLatin1Char('&')));
  return button;
}

TransferDialog::TransferDialog(TransferWindow& window, PanelController& controller, QWidget* parent)
    : QDialog(parent), controller_(controller), window_(window) {
  setWindowTitle(FromUtf8(window.title()));
  setModal(true);
  // The core closes the window (its buttons, a link that went away); the modal loop ends there.
  window_.SetCloseListener([this] { done(QDialog::Accepted); });
}

TransferDialog::~TransferDialog() {
  window_.SetCloseListener(nullptr);
  if (controller_.app().view == this) controller_.app().view = next_view_;
}

void TransferDialog::Run() {
  if (!window_.IsOpen()) return;
  PanelApp& app = controller_.app();
  next_view_ = app.view;
  app.view = this;
  ShowProgress();
  exec();
  app.view = next_view_;
  if (window_.IsOpen()) Guarded([this] { CloseClicked(); });
}

void TransferDialog::RefreshPanel() {
  if (next_view_ != nullptr) next_view_->RefreshPanel();
  if (!window_.IsOpen()) return;
  ShowTransparent();
  if (ShowCaption() || controller_.app().Now() - shown_at_ >= kProgressInterval) ShowProgress();
}

void TransferDialog::ShowProgress() {
  shown_at_ = controller_.app().Now();
  ShowCaption();
  ShowTransparent();
  ShowValues();
}

void TransferDialog::ShowTransparent() {
  if (transparent_->isChecked() != window_.transparent)
    transparent_->setChecked(window_.transparent);
}

void TransferDialog::Guarded(const std::function<void()>& action) {
  try {
    action();
  } catch (const CSerialException& error) {
    controller_.ReportPortError(error);
  }
  if (window_.IsOpen()) ShowProgress();
}

void TransferDialog::AddModeBoxes(QGridLayout* grid, int row, int column) {
  transparent_ = new QCheckBox(QStringLiteral("&Transparent Mode"), this);
  transparent_->setObjectName(QStringLiteral("transparentMode"));
  transparent_->setAccessibleName(QStringLiteral("Transparent Mode"));
  zmodem_ = new QCheckBox(QStringLiteral("ZModem"), this);
  zmodem_->setObjectName(QStringLiteral("zModem"));
  zmodem_->setAccessibleName(QStringLiteral("ZModem"));
  zmodem_->setEnabled(TransferWindow::kZModemEnabled);
  grid->addWidget(transparent_, row, column);
  grid->addWidget(zmodem_, row, column + 1);
  connect(transparent_, &QCheckBox::clicked, this,
          [this](bool ticked) { Guarded([this, ticked] { window_.TransparentClicked(ticked); }); });
}

QLabel* TransferDialog::AddValue(QGridLayout* grid, int row, int column, const char* caption,
                                 const char* object_name, const char* unit) {
  auto* label = new QLabel(QString::fromUtf8(caption), this);
  auto* value = new QLabel(this);
  value->setObjectName(QLatin1String(object_name));
  value->setAccessibleName(QString::fromUtf8(caption));
  value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  value->setMinimumWidth(
      value->fontMetrics().horizontalAdvance(QStringLiteral("0000000 / 0000000")));
  value->setTextInteractionFlags(Qt::TextSelectableByMouse);
  label->setBuddy(value);
  grid->addWidget(label, row, column);
  grid->addWidget(value, row, column + 1);
  if (unit != nullptr) grid->addWidget(new QLabel(QString::fromUtf8(unit), this), row, column + 2);
  return value;
}

void TransferDialog::SetText(QLabel* label, const std::string& text) {
  const QString shown = FromUtf8(text);
  if (label->text() != shown) label->setText(shown);
}

void TransferDialog::reject() {
  // Escape and the title bar's close button act as the window's own closing button, so the link
  // never stays in a transfer state without a window.
  Guarded([this] { CloseClicked(); });
}

}  // namespace tarvo::smart
