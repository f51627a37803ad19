#include "cli/tool_session.h"

#include <algorithm>
#include <cstdio>

#include "vezazodir/main/latin1_text.h"

namespace tarvo::cli {

using namespace std::chrono_literals;

void AddToolPortOptions(CLI::App& command, ToolPortOptions& options) {
  AddPortOptions(command, options.port);
  command.add_flag("--traffic", options.traffic,
                   "print the traffic log on stderr (decoded unless --raw)");
}

ToolSession::ToolSession() {
  session_.log().SetLineAdded(nullptr);
}

bool ToolSession::Start(ToolPortOptions options) {
  if (options.traffic) {
    session_.log().SetLineAdded([](std::string_view line) {
      std::fwrite(line.data(), 1, line.size(), stderr);
      std::fputc('\n', stderr);
    });
  } else if (!options.port.log) {
    options.port.raw = true;  // nobody reads the lines: no need for the definitions
  }
  session_.loop().InterruptOnSignals();
  return session_.Start(options.port);
}

void ToolSession::RunUntil(const std::function<bool()>& done) {
  auto& clock = platform::SystemClock();
  // A lost port ends the wait: nothing the tool waits for can come any more.
  while (!done() && !session_.loop().Interrupted() && session_.port().UartIsOpen()) {
    auto wait = std::chrono::milliseconds(100);
    if (const auto due = timers_.NextDue()) {
      wait = std::clamp(std::chrono::duration_cast<std::chrono::milliseconds>(*due - clock.Now()),
                        0ms, wait);
    }
    session_.Pump(wait);
    timers_.RunDue(clock.Now());
  }
}

vezazodir::SendPacketFunction ToolSession::Sender() {
  return [this](std::span<const uint8_t> frame) { return session_.channel().SendPacket(frame); };
}

std::string Latin1ToUtf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char ch : text) out += vezazodir::Latin1Char(static_cast<uint8_t>(ch));
  return out;
}

void PrintLine(std::string_view line) {
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fputc('\n', stdout);
}

}  // namespace tarvo::cli
