#pragma once
// PortStack: the UART with everything the workbench keeps around it (the traffic log, the packet
// channel, the definition files that decode the log) and the one place the UART threads'
// notifications are handled. The workbench window and a `tarvo` run each own one; they differ
// only in how the notifications reach their main thread, how the port is opened and what else
// they show when the port is lost.

#include <functional>

#include "platform/clock.h"
#include "platform/user_dialogs.h"
#include "vezazodir/main/definition_files.h"
#include "vezazodir/main/packet_channel.h"
#include "vezazodir/main/traffic_log.h"
#include "vezazodir/transport/uart_port.h"

namespace tarvo::vezazodir {

class PortStack {
 public:
  /// `poster` is called from the UART threads until the port closes; it must only hand the
  /// notification to the main thread, which passes it to HandleNotification.
  PortStack(NotificationPoster poster, platform::Clock& clock, platform::UserDialogs& dialogs);
  /// Close().
  ~PortStack();
  PortStack(const PortStack&) = delete;
  PortStack& operator=(const PortStack&) = delete;

  /// Main thread: received items are drained into the log; finished writes go to the tx-done
  /// handler; a lost device closes the port (after what arrived before the loss is logged), calls
  /// the port-lost handler and tells the user why, once per loss. A loss that arrives while a
  /// drain runs (a message box's nested event loop) is handled once that drain is through.
  void HandleNotification(Notification notification);
  void SetTxDoneHandler(std::function<void()> handler) { tx_done_ = std::move(handler); }
  /// Called after a lost port closed, before the message about it is shown.
  void SetPortLostHandler(std::function<void()> handler) { port_lost_ = std::move(handler); }

  /// Ends the UART threads, then closes both log files. Safe to call again.
  void Close();

  UartPort& port() { return port_; }
  TrafficLog& log() { return log_; }
  PacketChannel& channel() { return channel_; }
  DefinitionFiles& definitions() { return definitions_; }

 private:
  std::function<void()> tx_done_;
  std::function<void()> port_lost_;
  UartPort port_;
  DefinitionFiles definitions_;
  TrafficLog log_;
  PacketChannel channel_;
};

}  // namespace tarvo::vezazodir
