#include "smart/ui/spp_file_transfers.h"

#include <optional>
#include <string>

namespace tarvo::smart {
namespace {

constexpr uint8_t kSppPort = 1;

void NoLink(PanelApp& app) {
  app.dialogs().ShowMessage(kCreateSppLinkFirst, "", platform::MessageIcon::kWarning);
}

}  // namespace

SppFileTransfers::~SppFileTransfers() {
  try {
    if (send_window_) send_window_->CancelClicked();
  } catch (const CSerialException&) {
    // The port is going away with the program; the break it could not set no longer matters.
  }
  if (receive_window_) receive_window_->StopClicked();
}

bool SppFileTransfers::WindowOpen() const {
  // One transfer at a time: both share port 1 and the panel's single transfer slot.
  return (send_window_ && send_window_->IsOpen()) ||
         (receive_window_ && receive_window_->IsOpen()) || app_.transfer != nullptr;
}

void SppFileTransfers::SendFile() {
  if (!app_.port_open[kSppPort]) return NoLink(app_);
  if (WindowOpen()) return;
  const std::optional<std::string> path =
      app_.dialogs().OpenFileName("", kAllFilesFilter, kAllFilesExtension, "");
  if (!path) return;
  TransferFile file;
  if (file.OpenForSending(*path) != 0) {
    app_.dialogs().ShowMessage(kFailedToOpenFile, "", platform::MessageIcon::kError);
    return;
  }
  send_window_.reset();
  send_window_ = std::make_unique<SendFileWindow>(app_, std::move(file));
  host_.Show(*send_window_);
}

void SppFileTransfers::SaveFile() {
  if (app_.spp_state == 0) return NoLink(app_);
  if (WindowOpen()) return;
  const std::optional<std::string> path =
      app_.dialogs().SaveFileName("", kAllFilesFilter, kAllFilesExtension, kAllFilesName);
  if (!path) return;
  TransferFile file;
  if (file.OpenForSaving(*path) != 0) {
    app_.dialogs().ShowMessage(kFailedToOpenFile, "", platform::MessageIcon::kError);
    return;
  }
  receive_window_.reset();
  receive_window_ = std::make_unique<ReceiveFileWindow>(app_, std::move(file));
  host_.Show(*receive_window_);
}

}  // namespace tarvo::smart
