#include <chrono>
#include <cstdio>
#include <deque>
#include <memory>

#include "cli/commands.h"
#include "cli/exit_codes.h"
#include "cli/port_session.h"
#include "proto/hex_text.h"

namespace tarvo::cli {
namespace {

using namespace std::chrono_literals;

struct MonitorOptions {
  PortOptions port;
  int wait_ms = 1000;
};

int RunMonitor(const MonitorOptions& options) {
  PortSession session;
  session.loop().InterruptOnSignals();
  if (!session.Start(options.port)) return kExitFailure;
  session.loop().WatchStdin();

  // Packets wait here while the transmit queue is full, rather than being refused.
  std::deque<std::vector<uint8_t>> pending;
  while (!session.loop().Interrupted()) {
    session.Pump(pending.empty() ? 500ms : 10ms);
    while (auto line = session.loop().NextLine()) {
      if (line->find_first_not_of(" \t") == std::string::npos) continue;
      auto bytes = proto::ParseHexPairs(*line);
      if (!bytes) throw UsageError{"not hex pairs: \"" + *line + "\""};
      if (bytes->size() > vezazodir::kSlotCapacity) {
        throw UsageError{"a packet holds at most 340 bytes: \"" + *line + "\""};
      }
      pending.push_back(std::move(*bytes));
    }
    while (!pending.empty() && session.port().CanQueue(pending.front().size())) {
      session.channel().SendPacket(pending.front());
      pending.pop_front();
    }
    if (!session.loop().StdinOpen() && pending.empty()) break;
  }
  if (!session.loop().Interrupted()) session.Finish(std::chrono::milliseconds(options.wait_ms));
  return kExitOk;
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
