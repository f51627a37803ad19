#pragma once
// velda-sim's command line.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tarvo::sim {

struct SimOptions {
  std::string device;               // empty: a new pty pair
  std::optional<uint16_t> rfc2217;  // serve the line over RFC 2217 on this loopback port (0: any)
  uint32_t baud = 115200;
  bool rtscts = false;
  unsigned com = 0;  // 0: register no COM name
  std::string scenario;
  std::optional<std::string> firmware;
  bool no_eeprom = false;
  bool await_init = false;
  uint32_t line_rate = 0;
  int implicit_break_ms = -1;  // -1: 50 on a pty, off on a device
  std::vector<std::string> faults;
  std::string noise;  // "N,MS"
  uint64_t noise_bytes = 0;
  uint32_t noise_interval_ms = 0;
  bool sink = false;
  uint64_t flood = 0;
  std::size_t flood_size = 333;
  bool no_stdin = false;
  bool exit_on_eof = false;
  bool quiet = false;
  uint32_t seed = 1;
  bool modem = false;               // play the modem on the panel's second port, not the module
  std::string modem_data = "echo";  // echo | sink
};

/// Parses argv. Returns the exit code to end with at once (after --help, or with the error printed
/// on stderr), or nullopt to run.
std::optional<int> ParseSimOptions(int argc, char** argv, SimOptions& options);

}  // namespace tarvo::sim
