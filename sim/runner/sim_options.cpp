#include "sim/runner/sim_options.h"

#include <CLI/CLI.hpp>

#include "sim/model/fault_injector.h"
#include "sim/model/number_text.h"
#include "sim/runner/control_command.h"

namespace tarvo::sim {
namespace {

constexpr const char* kDescription =
    "velda-sim: a simulated VELDA Bluetooth serial-port module for the workbench, the control "
    "panel "
    "and tarvo.\n"
    "It runs the module on a new pseudo-terminal pair (or on --device, or as a network serial "
    "port with --rfc2217) and prints, as its first line on stdout and alone on that line, the "
    "device path (or the rfc2217:// URL) to connect to. Then it prints one line "
    "per frame received and sent (RX/TX, type word, opcode name, payload), per run of transparent "
    "data, per dropped byte run and per break, and the answers to the commands it reads on stdin.";

constexpr const char* kFooter =
    "\nWithout --scenario the built-in sample (data/scenario.json) is used: a phone with serial "
    "port "
    "(echo), dial-up and voice gateway services, a data logger that sends text, a label printer "
    "with PIN 1234 that now and then answers 0x1E, and a headset.\n"
    "\nEnd of stdin: velda-sim keeps running until it gets SIGINT or SIGTERM, or the quit command "
    "(with --exit-on-eof it ends at once). It always ends cleanly on SIGINT and SIGTERM and then "
    "removes the COM name it registered.\n"
    "\nA pty carries no break: the host programs' break before a request in transparent mode "
    "cannot arrive. On a pty a whole request frame that follows at least --implicit-break "
    "milliseconds of silence ends transparent mode as a break would; the break command does so "
    "at any time.\n\n";

}  // namespace

std::optional<int> ParseSimOptions(int argc, char** argv, SimOptions& o) {
  CLI::App app(kDescription, "velda-sim");
  app.footer(std::string(kFooter) + kControlHelp);
  CLI::Option* device = app.add_option(
      "--device", o.device, "Run on this serial device (or COMn) instead of a new pty pair");
  app.add_option("--rfc2217", o.rfc2217,
                 "Serve the line as a network serial port (RFC 2217, as ser2net does) on "
                 "127.0.0.1:PORT instead of a new pty pair (0: any free port); breaks cross both "
                 "ways")
      ->type_name("PORT")
      ->excludes(device);
  app.add_option("--baud", o.baud, "Speed of --device (115200)");
  app.add_flag("--rtscts", o.rtscts, "RTS/CTS flow control on --device");
  app.add_option("--com", o.com, "Register the device as COMN in the ports file while running")
      ->check(CLI::Range(1, 255));
  app.add_option("--scenario", o.scenario, "Scenario file (JSON); see docs/simulator.md")
      ->check(CLI::ExistingFile);
  app.add_option("--firmware", o.firmware,
                 "Firmware version announced in VELDA_READY, four digits (0212)");
  app.add_flag("--no-eeprom", o.no_eeprom,
               "A module without EEPROM: it reports NVS changes with WRITE_NVS indications and "
               "loses its NVS at power-on");
  app.add_flag("--await-init", o.await_init,
               "Start in initialisation mode: wait for the auto-baud byte 0x01");
  app.add_option("--line-rate", o.line_rate,
                 "Take and give bytes no faster than a UART at this many bits per second "
                 "(10 bits per byte; 0: as fast as possible)");
  app.add_option("--implicit-break", o.implicit_break_ms,
                 "In transparent mode, a request frame after this many ms of silence ends it "
                 "(default 50 on a pty, 0 = off on a device or --rfc2217)");
  app.add_option("--fault", o.faults,
                 "A fault rule, as the fault command takes it: \"status OPCODE STATUS [COUNT]\", "
                 "\"silent OPCODE [COUNT]\", \"delay OPCODE MS [COUNT]\", "
                 "\"corrupt-checksum OPCODE [COUNT]\", \"corrupt-end OPCODE [COUNT]\", "
                 "\"auth-fail [COUNT]\", \"sco-fail STATUS [COUNT]\"; repeatable");
  app.add_option("--noise", o.noise, "Noise bursts: N random bytes every MS ms, given as N,MS");
  app.add_flag("--sink", o.sink,
               "Raw sink mode: swallow and count every byte from the host; print count and rate "
               "at the end");
  app.add_option("--flood", o.flood,
                 "Send N SPP_INCOMING_DATA frames as fast as the line takes them, starting with "
                 "the first byte from the host");
  app.add_option("--flood-size", o.flood_size, "Payload bytes per flood frame (3 to 333; 333)")
      ->check(CLI::Range(3, 333));
  app.add_flag("--no-stdin", o.no_stdin, "Read no commands from stdin");
  app.add_flag("--exit-on-eof", o.exit_on_eof, "End when stdin ends");
  app.add_flag("--quiet", o.quiet, "Print no frame lines (the device path and answers still)");
  app.add_option("--seed", o.seed, "Seed of the noise bytes (1)");
  app.add_flag("--modem", o.modem,
               "Play a modem (AT commands, CONNECT, then data) instead of the module, for the "
               "control panel's dial-up gateway; --com registers it as its COM port");
  app.add_option("--modem-data", o.modem_data, "What the modem does with data: echo or sink")
      ->check(CLI::IsMember({"echo", "sink"}));
  try {
    app.parse(argc, argv);
  } catch (const CLI::Success& done) {
    return app.exit(done);  // --help
  } catch (const CLI::ParseError& error) {
    app.exit(error);
    return 2;
  }
  for (const std::string& fault : o.faults) {
    std::string why;
    if (!ParseFaultRule(fault, &why)) {
      std::fprintf(stderr, "velda-sim: --fault \"%s\": %s\n", fault.c_str(), why.c_str());
      return 2;
    }
  }
  if (o.firmware && (o.firmware->empty() || o.firmware->size() > 16)) {
    std::fprintf(stderr, "velda-sim: --firmware: expected 1 to 16 characters\n");
    return 2;
  }
  if (!o.noise.empty()) {
    const auto comma = o.noise.find(',');
    const auto bytes = ParseNumber(o.noise.substr(0, comma), 1u << 20);
    const auto ms =
        comma == std::string::npos ? std::nullopt : ParseNumber(o.noise.substr(comma + 1), 3600000);
    if (!bytes || !ms || *ms == 0) {
      std::fprintf(stderr, "velda-sim: --noise: expected N,MS such as 16,1000\n");
      return 2;
    }
    o.noise_bytes = *bytes;
    o.noise_interval_ms = *ms;
  }
  return std::nullopt;
}

}  // namespace tarvo::sim
