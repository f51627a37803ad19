#include "smart/gui/transfer_window_host.h"

#include "qtplatform/qt_user_dialogs.h"
#include "smart/gui/receive_file_dialog.h"
#include "smart/gui/send_file_dialog.h"

namespace tarvo::smart {

template <typename Dialog, typename Window>
void QtTransferWindowHost::Run(Window& window) {
  Dialog dialog(window, controller_, parent_);
  if (dialogs_ != nullptr) dialogs_->SetParent(&dialog);
  dialog.Run();
  if (dialogs_ != nullptr) dialogs_->SetParent(parent_);
}

void QtTransferWindowHost::Show(SendFileWindow& window) {
  Run<SendFileDialog>(window);
}

void QtTransferWindowHost::Show(ReceiveFileWindow& window) {
  Run<ReceiveFileDialog>(window);
}

}  // namespace tarvo::smart
