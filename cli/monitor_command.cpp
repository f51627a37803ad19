#include <chrono>
#include <cstdio>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "cli/exit_codes.h"
#include "cli/line_splitter.h"
#include "cli/port_session.h"
#include "proto/hex_text.h"

namespace tarvo::cli {
namespace {

using namespace std::chrono_literals;

struct MonitorOptions {
  PortOptions port;
  int wait_ms = 1000;
};

// The error for a line that is not a packet. An over-long line shows only its start.
std::optional<std::string> LineError(const InputLine& line, std::vector<uint8_t>& bytes) {
  if (line.TooLong()) {
    constexpr std::size_t kShown = 40;
    return "a line holds at most " + std::to_string(kMaxInputLine) + " characters: \"" +
           line.text.substr(0, kShown) + "...\" (" + std::to_string(line.length) + " characters)";
  }
  auto parsed = proto::ParseHexPairs(line.text);
  if (!parsed) return "not hex pairs: \"" + line.text + "\"";
  if (parsed->size() > vezazodir::kSlotCapacity) {
    return "a packet holds at most 340 bytes: \"" + line.text + "\"";
  }
  bytes = std::move(*parsed);
  return std::nullopt;
}

int RunMonitor(const MonitorOptions& options) {
  PortSession session;
  session.loop().InterruptOnSignals();
  if (!session.Start(options.port)) return kExitFailure;
  session.loop().WatchStdin();

  // Packets wait here while the transmit queue is full, rather than being refused. A line that is
  // not a packet ends the input there: what came before it is still sent and written, as at the
  // end of the input, and then the command fails with the usage error.
  std::deque<std::vector<uint8_t>> pending;
  std::optional<std::string> usage_error;
  bool input_open = true;
  uint64_t written = session.port().PacketsWritten();
  auto progress = std::chrono::steady_clock::now();
  while (!session.loop().Interrupted() && session.port().UartIsOpen()) {
    session.Pump(pending.empty() ? 500ms : 10ms);
    while (input_open) {
      const auto line = session.loop().NextLine();
      if (!line) break;
      if (!line->TooLong() && line->text.find_first_not_of(" \t") == std::string::npos) continue;
      std::vector<uint8_t> bytes;
      usage_error = LineError(*line, bytes);
      if (usage_error) {
        input_open = false;
      } else {
        pending.push_back(std::move(bytes));
      }
    }
    bool queued = false;
    while (!pending.empty() && session.port().UartIsOpen() &&
           session.port().CanQueue(pending.front().size())) {
      session.channel().SendPacket(pending.front());
      pending.pop_front();
      queued = true;
    }
    if (!session.loop().StdinOpen()) input_open = false;
    if (!input_open && pending.empty()) break;
    // At the end of the input, a line that takes nothing more is given up as Finish does.
    if (queued || session.port().PacketsWritten() != written) {
      written = session.port().PacketsWritten();
      progress = std::chrono::steady_clock::now();
    } else if (!input_open &&
               std::chrono::steady_clock::now() - progress >= PortSession::kWriteStall) {
      break;
    }
  }
  // The port was lost (reported), or Ctrl+C: nothing more is written.
  if (!session.loop().Interrupted() && session.port().UartIsOpen() && pending.empty()) {
    session.Finish(usage_error ? 0ms : std::chrono::milliseconds(options.wait_ms));
  } else if (!session.loop().Interrupted()) {
    session.ReportUnwritten();
    if (!pending.empty()) {
      session.dialogs().ShowMessage(
          pending.size() == 1
              ? "1 more packet of the input was not sent"
              : std::to_string(pending.size()) + " more packets of the input were not sent",
          "Transport error", platform::MessageIcon::kError);
    }
  }
  if (usage_error) throw UsageError{*usage_error};
  return session.dialogs().errors() == 0 ? kExitOk : kExitFailure;
}

}  // namespace

void AddMonitorCommand(CLI::App& app, int& result) {
  auto options = std::make_shared<MonitorOptions>();
  CLI::App* command = app.add_subcommand(
      "monitor",
      "Open the port as the workbench does, print every log line (oldest first) and send each hex "
      "line read on stdin. At end of input wait until everything is written, then --wait ms for "
      "replies. Ctrl+C ends it at once.");
  AddPortOptions(*command, options->port);
  command->add_option("--wait", options->wait_ms, "milliseconds to wait for replies at the end")
      ->capture_default_str()
      ->check(CLI::NonNegativeNumber);
  command->callback([options, &result] { result = RunMonitor(*options); });
}

}  // namespace tarvo::cli
