#include "cli/module_transfer_host.h"

#include "cli/module_session.h"

namespace tarvo::cli {

void ModuleTransferHost::Prepare(const TransferRequest& request) {
  request_ = request;
  shown_ = false;
  succeeded_ = false;
}

bool ModuleTransferHost::EnterTransparentMode(smart::TransferWindow& window) {
  if (!request_.transparent || window.transparent) return true;
  window.TransparentClicked(true);
  const smart::PanelApp& app = session_.app();
  return session_.WaitFor([&app] { return app.TransparentMode; });
}

void ModuleTransferHost::Show(smart::SendFileWindow& window) {
  shown_ = true;
  window.packet_size = request_.packet_size;
  window.delay_ms = request_.delay_ms;
  const int failures = session_.failures();
  bool ok = EnterTransparentMode(window);
  if (ok) {
    window.StartClicked();
    // A refused packet size leaves the button as it was, after its message.
    ok = session_.failures() == failures && window.ButtonCaption() != smart::kCaptionStart;
  }
  if (ok) {
    const smart::SppTransfer& t = window.transfer();
    ok = session_.WaitFor([&t, &window] { return t.completed || t.failed || !window.IsOpen(); },
                          [&t] { return t.done + t.retransmissions; }) &&
         t.completed;
  }
  if (window.ButtonCaption() == smart::kCaptionComplete) {
    window.StartClicked();
  } else {
    window.CancelClicked();
  }
  succeeded_ = ok && session_.failures() == failures;
}

void ModuleTransferHost::Show(smart::ReceiveFileWindow& window) {
  shown_ = true;
  const int failures = session_.failures();
  bool ok = EnterTransparentMode(window);
  if (ok) ok = session_.RunFor(platform::Millis{int64_t{request_.seconds} * 1000});
  window.StopClicked();
  succeeded_ = ok && session_.failures() == failures;
}

}  // namespace tarvo::cli
