#pragma once
// "Receive SPP File": the received count, time and speed, the mode boxes and "Stop".

#include "smart/gui/transfer_dialog.h"

namespace tarvo::smart {

class ReceiveFileWindow;

class ReceiveFileDialog final : public TransferDialog {
  Q_OBJECT

 public:
  ReceiveFileDialog(ReceiveFileWindow& window, PanelController& controller,
                    QWidget* parent = nullptr);

 private:
  void ShowValues() override;
  void CloseClicked() override;

  ReceiveFileWindow& window_;
  QLabel* bytes_ = nullptr;
  QLabel* elapsed_ = nullptr;
  QLabel* speed_ = nullptr;
  QPushButton* stop_ = nullptr;
};

}  // namespace tarvo::smart
