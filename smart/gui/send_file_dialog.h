#pragma once
// "SPP Send File": the packet size and delay edits, the mode boxes, the progress numbers and the
// "Start" button whose caption walks through "Start", "Stop", "Continue" and "Complete".

#include "smart/gui/transfer_dialog.h"

class QLineEdit;

namespace tarvo::smart {

class SendFileWindow;

class SendFileDialog final : public TransferDialog {
  Q_OBJECT

 public:
  SendFileDialog(SendFileWindow& window, PanelController& controller, QWidget* parent = nullptr);

 private:
  void ShowValues() override;
  bool ShowCaption() override;
  void CloseClicked() override;
  void StartClicked();

  SendFileWindow& window_;
  QLineEdit* packet_size_ = nullptr;
  QLineEdit* delay_ = nullptr;
  QLabel* bytes_ = nullptr;
  QLabel* retransmissions_ = nullptr;
  QLabel* elapsed_ = nullptr;
  QLabel* speed_ = nullptr;
  QPushButton* start_ = nullptr;
  QPushButton* cancel_ = nullptr;
};

}  // namespace tarvo::smart
