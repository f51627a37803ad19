#include "cli/port_session.h"

#include "platform/clock.h"
#include "platform/com_ports.h"
#include "vezazodir/transport/line_options.h"

namespace tarvo::cli {

using namespace std::chrono_literals;

void AddPortOptions(CLI::App& command, PortOptions& options) {
  command
      .add_option("--port", options.port,
                  "COMn (see ports.ini), a device path or rfc2217://HOST:PORT")
      ->required();
  command.add_option("--speed", options.speed, "line speed in bit/s")
      ->capture_default_str()
      ->check(CLI::Range(1u, 0xFFFFFFFFu));
  command.add_option("--parity", options.parity, "parity")
      ->capture_default_str()
      ->check(CLI::IsMember({"none", "odd", "even"}));
  command.add_option("--stop-bits", options.stop_bits, "stop bits")
      ->capture_default_str()
      ->check(CLI::IsMember({1, 2}));
  command.add_flag("--no-cts", options.no_cts, "no CTS output flow control");
  command.add_option("--rts", options.rts, "RTS mode: low-level driver, high-level driver, manual")
      ->capture_default_str()
      ->check(CLI::IsMember({"low", "high", "manual"}));
  command.add_option("--defs", options.defs, "folder holding Command.def and Event.def");
  command.add_flag("--raw", options.raw, "interpretation off: every line raw");
  command.add_flag("--log", options.log, "also write TarvoVezazodir.log in the working directory");
}

PortSession::PortSession() : stack_(loop_.Poster(), platform::SystemClock(), dialogs_) {
  log().SetLineAdded([](std::string_view line) {
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
  });
}

bool PortSession::Start(const PortOptions& options) {
  log().SetInterpretTraffic(!options.raw);
  if (!options.raw) {
    std::optional<std::filesystem::path> folder;
    if (options.defs) folder = *options.defs;
    if (!stack_.definitions().Load(dialogs_, folder)) return false;
  }
  platform::SerialStatus status;
  const auto path = platform::ResolvePortName(options.port, &status);
  vezazodir::LineOptions fields;
  fields.parity = options.parity == "odd"    ? platform::Parity::kOdd
                  : options.parity == "even" ? platform::Parity::kEven
                                             : platform::Parity::kNone;
  fields.stop_bits = options.stop_bits == 2 ? platform::StopBits::kTwo : platform::StopBits::kOne;
  fields.cts_flow = !options.no_cts;
  fields.rts_mode = options.rts == "high"     ? vezazodir::RtsMode::kHighLevelDriver
                    : options.rts == "manual" ? vezazodir::RtsMode::kManual
                                              : vezazodir::RtsMode::kLowLevelDriver;
  if (!path || !port().UartOpenDevice(*path, options.speed, fields)) {
    dialogs_.ShowMessage("Cannot open UART", "Transport error", platform::MessageIcon::kError);
    std::fprintf(stderr, "%s\n", path ? port().LastError().c_str() : status.message.c_str());
    return false;
  }
  if (options.log) log().SetAsciiLog(true);
  return true;
}

void PortSession::Pump(std::chrono::milliseconds timeout) {
  loop_.Wait(timeout);
  while (auto notification = loop_.NextNotification()) stack_.HandleNotification(*notification);
  std::fflush(stdout);
}

bool PortSession::Finish(std::chrono::milliseconds linger) {
  // Waits as long as the writer gets on; a line that takes nothing (a peer that never reads, CTS
  // held low) gets kWriteStall more and is then given up.
  uint64_t written = port().PacketsWritten();
  auto progress = std::chrono::steady_clock::now();
  while (!loop_.Interrupted() && port().UartIsOpen() && !port().TransmitIdle()) {
    Pump(20ms);
    if (port().PacketsWritten() != written) {
      written = port().PacketsWritten();
      progress = std::chrono::steady_clock::now();
    } else if (std::chrono::steady_clock::now() - progress >= kWriteStall) {
      break;
    }
  }
  if (!loop_.Interrupted() && ReportUnwritten()) return false;
  const auto end = std::chrono::steady_clock::now() + linger;
  while (!loop_.Interrupted() && port().UartIsOpen()) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        end - std::chrono::steady_clock::now());
    if (left <= 0ms) break;
    Pump(left);
  }
  return true;
}

bool PortSession::ReportUnwritten() {
  const uint64_t queued = channel().PacketsQueued();
  const uint64_t written = port().PacketsWritten();
  if (written >= queued) return false;
  const uint64_t lost = queued - written;
  dialogs_.ShowMessage(lost == 1
                           ? "1 packet logged as sent was not written"
                           : std::to_string(lost) + " packets logged as sent were not written",
                       "Transport error", platform::MessageIcon::kError);
  return true;
}

}  // namespace tarvo::cli
