#pragma once
// Ser2netServer: ser2net, the usual serial-to-network server, serving one serial device with the
// COM port option (RFC 2217) on a free loopback port, from a temporary configuration. Tests that
// need an independent server skip when it is not installed (scripts/setup installs the package).

#include <cstdint>
#include <memory>
#include <string>

#include "tests/support/background_program.h"

namespace tarvo::testing {

class Ser2netServer {
 public:
  static constexpr char kBinary[] = "/usr/sbin/ser2net";
  static bool Installed();

  /// Starts ser2net for `device` (at 115200 8N1, no modem control); see started().
  explicit Ser2netServer(const std::string& device);
  ~Ser2netServer();
  Ser2netServer(const Ser2netServer&) = delete;
  Ser2netServer& operator=(const Ser2netServer&) = delete;

  bool started() const { return program_ && program_->started(); }
  bool Running() { return program_ && program_->Running(); }
  /// "rfc2217://127.0.0.1:PORT".
  const std::string& url() const { return url_; }
  uint16_t port() const { return port_; }
  /// Waits up to `timeout_ms` until ser2net accepts connections (it listens a moment after it
  /// starts); false when it ended or never listened.
  bool WaitListening(uint32_t timeout_ms);
  std::string Log() const { return program_ ? program_->Log() : std::string(); }

 private:
  std::string folder_;
  std::string url_;
  uint16_t port_ = 0;
  std::unique_ptr<BackgroundProgram> program_;
};

}  // namespace tarvo::testing
