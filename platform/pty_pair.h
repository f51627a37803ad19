#pragma once
// PtyPair: a pseudo-terminal used as a virtual null-modem cable. One side (the slave path, for
// instance /dev/pts/7) is opened by a program like any serial device; the other side (the master
// descriptor) is the module's end, used by the simulator and the tests.

#include <optional>
#include <string>

#include "platform/serial_status.h"

namespace tarvo::platform {

class PtyPair {
 public:
  /// Creates a pair with the slave in raw mode. On failure returns nullopt and sets *error.
  static std::optional<PtyPair> Create(SerialStatus* error = nullptr);

  PtyPair(PtyPair&& other) noexcept;
  PtyPair& operator=(PtyPair&& other) noexcept;
  PtyPair(const PtyPair&) = delete;
  PtyPair& operator=(const PtyPair&) = delete;
  ~PtyPair();

  /// The master descriptor (owned). Give it to SerialDevice::Attach via ReleaseMaster() to hand
  /// over.
  int master_fd() const { return master_; }
  int ReleaseMaster();
  /// The path a program opens, e.g. "/dev/pts/7".
  const std::string& slave_path() const { return slave_path_; }

 private:
  PtyPair() = default;
  int master_ = -1;
  int slave_keepalive_ =
      -1;  // keeps the master from seeing EIO while no program has the slave open
  std::string slave_path_;
};

}  // namespace tarvo::platform
