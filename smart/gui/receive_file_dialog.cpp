#include "smart/gui/receive_file_dialog.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "smart/ui/spp_transfer_windows.h"

namespace tarvo::smart {

ReceiveFileDialog::ReceiveFileDialog(ReceiveFileWindow& window, PanelController& controller,
                                     QWidget* parent)
    : TransferDialog(window, controller, parent), window_(window) {
  setObjectName(QStringLiteral("ReceiveFileDialog"));
  auto* top = new QVBoxLayout(this);
  auto* grid = new QGridLayout;
  bytes_ = AddValue(grid, 0, 0, "Bytes received:", "bytesReceived", "Bytes");
  elapsed_ = AddValue(grid, 1, 0, "Elapsed Time:", "elapsedTime", "s");
  speed_ = AddValue(grid, 2, 0, "Average Speed:", "averageSpeed", "Kbytes/s");
  AddModeBoxes(grid, 3, 0);
  grid->setColumnStretch(1, 1);
  top->addLayout(grid);

  auto* buttons = new QDialogButtonBox(this);
  stop_ = TransferButton("&Stop", "stop", this);
  buttons->addButton(stop_, QDialogButtonBox::RejectRole);
  stop_->setDefault(true);
  top->addWidget(buttons);
  connect(stop_, &QPushButton::clicked, this, &ReceiveFileDialog::reject);
}

void ReceiveFileDialog::CloseClicked() {
  window_.StopClicked();
}

void ReceiveFileDialog::ShowValues() {
  SetText(bytes_, window_.BytesText());
  SetText(elapsed_, window_.ElapsedText());
  SetText(speed_, window_.SpeedText());
}

}  // namespace tarvo::smart
