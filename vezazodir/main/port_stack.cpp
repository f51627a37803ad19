#include "vezazodir/main/port_stack.h"

namespace tarvo::vezazodir {

PortStack::PortStack(NotificationPoster poster, platform::Clock& clock,
                     platform::UserDialogs& dialogs)
    : port_(std::move(poster), clock), log_(dialogs), channel_(port_, log_, dialogs) {
  log_.SetInterpreter(&definitions_);
  channel_.OnLostAfterDrain([this] { HandleNotification(Notification::kPortLost); });
}

PortStack::~PortStack() {
  Close();
}

void PortStack::HandleNotification(Notification notification) {
  if (notification == Notification::kRxData) {
    channel_.DrainReceived();
  } else if (notification == Notification::kPortLost) {
    if (!channel_.ClosePortLost()) return;
    if (port_lost_) port_lost_();
    channel_.ReportPortLost();
  } else if (tx_done_) {
    tx_done_();
  }
}

void PortStack::Close() {
  port_.UartClose();
  log_.CloseFiles();
}

}  // namespace tarvo::vezazodir
