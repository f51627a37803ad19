// velda-sim: the simulated module on a new pty pair, a serial device or a network serial port. See
// --help and docs/simulator.md.
#include <atomic>
#include <csignal>
#include <cstdio>
#include <optional>

#include "platform/com_ports.h"
#include "platform/pty_pair.h"
#include "platform/rfc2217_served_line.h"
#include "platform/serial_device.h"
#include "sim/runner/modem_runner.h"
#include "sim/runner/sim_options.h"
#include "sim/runner/sim_runner.h"
#include "sim/scenario/scenario.h"

namespace {

std::atomic<bool> g_stop{false};

extern "C" void OnSignal(int) {
  g_stop.store(true);
}

int Fail(const std::string& message) {
  std::fprintf(stderr, "velda-sim: %s\n", message.c_str());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace tarvo;
  sim::SimOptions options;
  if (const auto code = sim::ParseSimOptions(argc, argv, options)) return *code;

  sim::Scenario scenario;
  try {
    scenario =
        options.scenario.empty() ? sim::BuiltInScenario() : sim::LoadScenario(options.scenario);
  } catch (const sim::ScenarioError& error) {
    std::fprintf(stderr, "velda-sim: %s\n", error.what());
    return 2;
  }
  if (options.firmware) scenario.module.firmware = *options.firmware;
  if (options.no_eeprom) scenario.module.has_eeprom = false;
  if (options.await_init) scenario.module.await_init = true;

  static_assert(std::atomic<bool>::is_always_lock_free);
  std::signal(SIGINT, OnSignal);
  std::signal(SIGTERM, OnSignal);
  std::signal(SIGPIPE, SIG_IGN);

  platform::SerialDevice device;
  platform::Rfc2217ServedLine served;
  platform::SerialLine* line = &device;
  std::optional<platform::PtyPair> pty;  // kept for the whole run: it holds the slave open
  std::string path;
  platform::SerialStatus status;
  if (options.rfc2217) {
    status = served.Start(*options.rfc2217);
    if (!status) return Fail(status.message);
    path = served.Url();
    line = &served;
  } else if (options.device.empty()) {
    pty = platform::PtyPair::Create(&status);
    if (!pty) return Fail(status.message);
    path = pty->slave_path();
    status = device.Attach(pty->ReleaseMaster(), path);
    if (!status) return Fail(status.message);
  } else {
    const auto resolved = platform::ResolvePortName(options.device, &status);
    if (!resolved) return Fail(status.message);
    path = *resolved;
    status = device.Open(path);
    if (!status) return Fail(status.message);
    platform::LineSettings settings;
    settings.speed = options.baud;
    settings.cts_output_flow = options.rtscts;
    settings.rts_handshake = options.rtscts;
    status = device.Configure(settings);
    if (!status) std::fprintf(stderr, "velda-sim: %s\n", status.message.c_str());
  }
  if (options.implicit_break_ms < 0) options.implicit_break_ms = pty ? 50 : 0;
  scenario.module.implicit_break_gap = platform::Millis{options.implicit_break_ms};

  // The COM name is in ports.ini before the first line appears, so a program started on that line
  // finds it.
  if (options.com != 0) {
    status = platform::RegisterComPort(options.com, path);
    if (!status) return Fail(status.message);
  }
  std::printf("%s\n", path.c_str());
  std::fflush(stdout);
  int code = 0;
  if (options.modem) {
    code = sim::RunModem(options, *line, g_stop);
  } else {
    sim::SimRunner runner(options, std::move(scenario), *line, pty.has_value());
    code = runner.Run(g_stop);
  }
  if (options.com != 0) {
    status = platform::UnregisterComPort(options.com);
    if (!status) std::fprintf(stderr, "velda-sim: %s\n", status.message.c_str());
  }
  line->Close();
  return code;
}
