#include "smart/ui/spp_transfer_windows.h"

#include <fmt/format.h>

#include "smart/module/command_builders.h"
#include "smart/module/file_transfer_steps.h"

namespace tarvo::smart {
namespace {

constexpr uint8_t kSppPort = 1;

// A released link (state 0) stays released: closing a window must not claim a link is up.
void ReturnToIdle(PanelApp& app) {
  if (app.spp_state != 0) app.spp_state = kSppIdle;
}

// The module leaves transparent mode on a break; the dispatcher clears it on the indication.
void BreakTransparentMode(PanelApp& app) {
  if (app.port_open[kSppPort] && app.TransparentMode && app.ModulePort.IsOpen()) {
    app.ModulePort.SetBreak();
  }
}

}  // namespace

TransferWindow::TransferWindow(PanelApp& app, std::string_view title, bool whole_numbers)
    : transparent(app.TransparentMode), app_(app), title_(title), whole_numbers_(whole_numbers) {}

TransferWindow::~TransferWindow() {
  if (app_.transfer == &transfer_) app_.transfer = nullptr;
}

void TransferWindow::Attach() {
  transfer_.ResetCounters();
  app_.transfer = &transfer_;
  open_ = true;
}

void TransferWindow::Close() {
  if (!open_) return;
  open_ = false;
  transfer_.file.Close();
  if (app_.transfer == &transfer_) app_.transfer = nullptr;
  if (on_close_) on_close_();
}

void TransferWindow::TransparentClicked(bool ticked) {
  transparent = ticked;
  if (ticked) {
    SendTransparentMode(app_, kSppPort);
  } else if (app_.port_open[kSppPort]) {
    if (app_.ModulePort.IsOpen()) app_.ModulePort.SetBreak();
  } else {
    CloseWithoutLink();
  }
}

std::string TransferWindow::ElapsedText() const {
  if (whole_numbers_) return fmt::format("{}", transfer_.elapsed_ms / 1000);
  return fmt::format("{:.3f}", transfer_.ElapsedSeconds());
}

std::string TransferWindow::SpeedText() const {
  if (whole_numbers_) return fmt::format("{}", static_cast<uint64_t>(transfer_.Speed()));
  return fmt::format("{:.3f}", transfer_.Speed());
}

// ---- "SPP Send File" ----

SendFileWindow::SendFileWindow(PanelApp& app, TransferFile&& file)
    : TransferWindow(app, kSendWindowTitle, false) {
  Attach();
  transfer().file = std::move(file);
}

bool SendFileWindow::SizeAccepted() {
  const std::size_t limit = transparent ? kTransparentChunkLimit : kCommandChunkLimit;
  if (packet_size >= 1 && static_cast<uint64_t>(packet_size) <= limit) return true;
  app_.dialogs().ShowMessage(transparent ? kTransparentSizeRange : kCommandSizeRange, title(),
                             platform::MessageIcon::kWarning);
  return false;
}

std::string_view SendFileWindow::ButtonCaption() const {
  return transfer().completed ? kCaptionComplete : caption_;
}

void SendFileWindow::StartClicked() {
  if (!IsOpen() || !SizeAccepted()) return;
  const std::string_view caption = ButtonCaption();
  if (caption == kCaptionStop) {
    ReturnToIdle(app_);
    caption_ = kCaptionContinue;
    return;
  }
  if (caption == kCaptionComplete) {
    ReturnToIdle(app_);
    transfer().done = 0;
    Close();
    return;
  }
  if (transfer().failed) return;
  if (caption == kCaptionStart &&
      app_.dialogs().AskYesNo(kAskReceiverReady, kReceiverReadyCaption,
                              platform::MessageIcon::kQuestion,
                              platform::Answer::kYes) != platform::Answer::kYes) {
    return;
  }
  caption_ = kCaptionStop;
  transfer().chunk_size = static_cast<std::size_t>(packet_size);
  transfer().delay = platform::Millis{delay_ms > 0 ? delay_ms : 0};
  BeginFileSend(app_);
}

void SendFileWindow::CancelClicked() {
  if (!IsOpen()) return;
  if (app_.spp_state != 0) app_.spp_state = transfer().completed ? kSppIdle : kSppSendCancelled;
  transfer().done = 0;
  BreakTransparentMode(app_);
  Close();
}

std::string SendFileWindow::BytesText() const {
  return fmt::format("{} / {}", transfer().done, transfer().total);
}

std::string SendFileWindow::RetransmissionsText() const {
  return fmt::format("{}", transfer().retransmissions);
}

// ---- "Receive SPP File" ----

ReceiveFileWindow::ReceiveFileWindow(PanelApp& app, TransferFile&& file)
    : TransferWindow(app, kReceiveWindowTitle, true) {
  Attach();
  transfer().file = std::move(file);
  app_.spp_state = kSppReceiving;
}

void ReceiveFileWindow::StopClicked() {
  if (!IsOpen()) return;
  if (app_.spp_state == kSppReceiving) app_.spp_state = kSppIdle;
  Close();
}

std::string ReceiveFileWindow::BytesText() const {
  return fmt::format("{}", transfer().done);
}

}  // namespace tarvo::smart
