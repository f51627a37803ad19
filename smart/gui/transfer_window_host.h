#pragma once
// QtTransferWindowHost: the panel's SPP transfer windows as modal Qt windows over the panel. Show
// returns once the window closed; the event loop runs meanwhile, so the poll goes on.

#include <QPointer>
#include <QWidget>

#include "smart/ui/spp_file_transfers.h"

namespace tarvo::qtplatform {
class QtUserDialogs;
}

namespace tarvo::smart {

class PanelController;

class QtTransferWindowHost final : public TransferWindowHost {
 public:
  /// `dialogs`, when given, centres the messages of an open window over it rather than the panel.
  QtTransferWindowHost(PanelController& controller, QWidget* parent,
                       qtplatform::QtUserDialogs* dialogs = nullptr)
      : controller_(controller), parent_(parent), dialogs_(dialogs) {}

  void Show(SendFileWindow& window) override;
  void Show(ReceiveFileWindow& window) override;

 private:
  template <typename Dialog, typename Window>
  void Run(Window& window);

  PanelController& controller_;
  QPointer<QWidget> parent_;
  qtplatform::QtUserDialogs* dialogs_;
};

}  // namespace tarvo::smart
