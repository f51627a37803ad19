#include "sim/runner/modem_runner.h"

#include <cstdio>
#include <string>
#include <vector>

#include "proto/hex_text.h"
#include "sim/modem/modem.h"
#include "sim/runner/stdin_lines.h"

namespace tarvo::sim {
namespace {

void Print(const std::string& line) {
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

}  // namespace

int RunModem(const SimOptions& options, platform::SerialLine& device,
             const std::atomic<bool>& stop) {
  bool failed = false;
  Modem modem(
      platform::SystemClock(),
      [&](std::span<const uint8_t> bytes) {
        if (!options.quiet) Print("TX " + proto::FormatHexPairs(bytes, 48));
        const auto result = device.Write(bytes.data(), bytes.size(), 1000);
        if (!result.status.ok()) failed = true;
      },
      options.modem_data == "sink" ? Modem::DataMode::kSink : Modem::DataMode::kEcho);
  StdinLines input;
  if (!options.no_stdin) input.Start();
  bool quit = false;
  while (!quit && !failed && !stop.load()) {
    for (const std::string& line : input.Take()) {
      if (line == "quit" || line == "exit") {
        Print("ok quit");
        quit = true;
      } else if (line == "hangup") {
        modem.HangUp();
        Print("ok hung up");
      } else if (line == "state") {
        Print("state: " + modem.Describe());
      } else if (!line.empty()) {
        Print("error: the modem takes: hangup | state | quit");
      }
    }
    if (!options.no_stdin && options.exit_on_eof && input.ended()) break;
    uint8_t buffer[4096];
    const auto result = device.Read(buffer, sizeof buffer, platform::ReadTimeouts{1, 10});
    if (!result.status.ok()) {
      std::fprintf(stderr, "velda-sim: %s\n", result.status.message.c_str());
      return 1;
    }
    if (result.bytes == 0) continue;
    const std::span<const uint8_t> bytes(buffer, result.bytes);
    if (!options.quiet) Print("RX " + proto::FormatHexPairs(bytes, 48));
    modem.Receive(bytes);
  }
  return failed ? 1 : 0;
}

}  // namespace tarvo::sim
