#include "smart/gui/send_file_dialog.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include "qtplatform/qt_text.h"
#include "smart/ui/spp_transfer_windows.h"

namespace tarvo::smart {
namespace {

// Digits only, but any count of them: a size out of range is the window's own message to give,
// and an empty edit reads as 0, which that message refuses too.
QLineEdit* NumberEdit(const char* object_name, int64_t value, QWidget* parent) {
  auto* edit = new QLineEdit(QString::number(value), parent);
  edit->setObjectName(QLatin1String(object_name));
  edit->setValidator(
      new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,9}")), edit));
  return edit;
}

}  // namespace

SendFileDialog::SendFileDialog(SendFileWindow& window, PanelController& controller, QWidget* parent)
    : TransferDialog(window, controller, parent), window_(window) {
  setObjectName(QStringLiteral("SendFileDialog"));
  auto* top = new QVBoxLayout(this);
  auto* grid = new QGridLayout;
  packet_size_ = NumberEdit("packetSize", window.packet_size, this);
  delay_ = NumberEdit("delay", window.delay_ms, this);
  auto* size_label = new QLabel(QStringLiteral("&Packetsize:"), this);
  size_label->setBuddy(packet_size_);
  packet_size_->setAccessibleName(QStringLiteral("Packetsize:"));
  auto* delay_label = new QLabel(QStringLiteral("&Delay (ms):"), this);
  delay_label->setBuddy(delay_);
  delay_->setAccessibleName(QStringLiteral("Delay (ms):"));
  grid->addWidget(size_label, 0, 0);
  grid->addWidget(packet_size_, 0, 1);
  grid->addWidget(delay_label, 1, 0);
  grid->addWidget(delay_, 1, 1);
  AddModeBoxes(grid, 2, 0);
  bytes_ = AddValue(grid, 3, 0, "Bytes sent:", "bytesSent");
  retransmissions_ = AddValue(grid, 4, 0, "Retransmissions:", "retransmissions");
  elapsed_ = AddValue(grid, 5, 0, "Elapsed Time:", "elapsedTime", "s");
  speed_ = AddValue(grid, 6, 0, "Average Speed:", "averageSpeed", "Kbytes/s");
  grid->setColumnStretch(1, 1);
  top->addLayout(grid);

  auto* buttons = new QDialogButtonBox(this);
  start_ = TransferButton("Start", "start", this);
  cancel_ = TransferButton("&Cancel", "cancel", this);
  buttons->addButton(start_, QDialogButtonBox::ActionRole);
  buttons->addButton(cancel_, QDialogButtonBox::RejectRole);
  start_->setDefault(true);
  cancel_->setAutoDefault(false);
  top->addWidget(buttons);
  // The button box sorts by role; the keyboard reaches "Start" before "Cancel" wherever it puts
  // them.
  setTabOrder(start_, cancel_);

  connect(start_, &QPushButton::clicked, this, &SendFileDialog::StartClicked);
  connect(cancel_, &QPushButton::clicked, this, &SendFileDialog::reject);
}

void SendFileDialog::StartClicked() {
  // The edits are read when the button is pressed, as the size check wants the current values.
  window_.packet_size = packet_size_->text().toLongLong();
  window_.delay_ms = delay_->text().toLongLong();
  Guarded([this] { window_.StartClicked(); });
}

void SendFileDialog::CloseClicked() {
  window_.CancelClicked();
}

bool SendFileDialog::ShowCaption() {
  const QString caption = qtplatform::FromUtf8(window_.ButtonCaption());
  if (start_->text() == caption) return false;
  start_->setText(caption);
  start_->setAccessibleName(caption);
  return true;
}

void SendFileDialog::ShowValues() {
  SetText(bytes_, window_.BytesText());
  SetText(retransmissions_, window_.RetransmissionsText());
  SetText(elapsed_, window_.ElapsedText());
  SetText(speed_, window_.SpeedText());
}

}  // namespace tarvo::smart
