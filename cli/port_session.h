#pragma once
// PortSession: the workbench's PortStack for a command-line run: the traffic log printed to stdout
// oldest first, the port opened from the command line's options, and the loop that delivers the
// UART threads' notifications on the main thread.

#include <CLI/CLI.hpp>

#include <chrono>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>

#include "cli/cli_dialogs.h"
#include "cli/event_loop.h"
#include "vezazodir/main/port_stack.h"

namespace tarvo::cli {

struct PortOptions {
  std::string port;  // "COMn" or a device path
  uint32_t speed = 115200;
  std::string parity = "none";
  int stop_bits = 1;
  bool no_cts = false;
  std::string rts = "low";
  std::optional<std::string> defs;
  bool raw = false;
  bool log = false;
};

/// Adds --port, --speed, --parity, --stop-bits, --no-cts, --rts, --defs, --raw, --log.
void AddPortOptions(CLI::App& command, PortOptions& options);

class PortSession {
 public:
  PortSession();

  /// Loads the definitions (unless raw), opens the port, switches the ASCII log on when asked.
  /// False after printing why.
  bool Start(const PortOptions& options);

  /// Waits up to `timeout` and hands whatever arrived to the PortStack: received items are drained
  /// into the log (and printed), TxDone goes to the handler set below, a lost port is reported.
  void Pump(std::chrono::milliseconds timeout);
  void SetTxDoneHandler(std::function<void()> handler) {
    stack_.SetTxDoneHandler(std::move(handler));
  }

  /// Pumps until everything queued has been written, then for `linger` more. False when the
  /// writes stopped first (the port was lost, or no packet was written for kWriteStall): how many
  /// logged packets were not written has then been reported.
  bool Finish(std::chrono::milliseconds linger);
  /// Reports packets that were logged as sent but not written; true when there were any.
  bool ReportUnwritten();

  /// How long Finish waits for a packet to be written before it gives up on the rest.
  static constexpr std::chrono::milliseconds kWriteStall{2000};

  EventLoop& loop() { return loop_; }
  vezazodir::UartPort& port() { return stack_.port(); }
  vezazodir::PacketChannel& channel() { return stack_.channel(); }
  vezazodir::TrafficLog& log() { return stack_.log(); }
  CliDialogs& dialogs() { return dialogs_; }

 private:
  CliDialogs dialogs_;
  EventLoop loop_;
  vezazodir::PortStack stack_;
};

}  // namespace tarvo::cli
