#pragma once
// ToolSession: the port session of the commands that run a workbench tool over the line (patch
// download, EEPROM read, file sending). The tool's timers run on the command's loop, and the
// traffic log stays off stdout, which carries the tool's own output; --traffic prints it on stderr.

#include <CLI/CLI.hpp>

#include <chrono>
#include <functional>
#include <string>
#include <string_view>

#include "cli/port_session.h"
#include "platform/clock.h"
#include "platform/timer_queue.h"
#include "vezazodir/tools/tool_interfaces.h"

namespace tarvo::cli {

struct ToolPortOptions {
  PortOptions port;
  bool traffic = false;
};

/// The port options, and --traffic.
void AddToolPortOptions(CLI::App& command, ToolPortOptions& options);

class ToolSession {
 public:
  ToolSession();

  /// Opens the port (definitions are loaded only when the traffic is shown or logged). False after
  /// printing why.
  bool Start(ToolPortOptions options);

  /// Handles notifications and fires the timers until `done` holds or Ctrl+C.
  void RunUntil(const std::function<bool()>& done);
  /// Lets everything queued be written, then waits `linger` for late replies.
  bool Finish(std::chrono::milliseconds linger) { return session_.Finish(linger); }
  bool Interrupted() { return session_.loop().Interrupted(); }

  PortSession& session() { return session_; }
  platform::Clock& clock() { return platform::SystemClock(); }
  platform::TimerFactory& timers() { return timers_; }
  /// The channel's SendPacket, for a tool's core.
  vezazodir::SendPacketFunction Sender();

 private:
  PortSession session_;
  platform::TimerQueue timers_{platform::SystemClock()};
};

/// A tool's text, whose characters are 8-bit codes, as UTF-8 for the terminal.
std::string Latin1ToUtf8(std::string_view text);

/// Writes `line` and a new line on stdout.
void PrintLine(std::string_view line);

}  // namespace tarvo::cli
