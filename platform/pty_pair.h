#pragma once
// PtyPair: a pseudo-terminal used as a virtual null-modem cable. One side (the slave path, for
// instance /dev/pts/7) is opened by a program like any serial device; the other side (the master
// descriptor) is the module's end, used by the simulator and the tests.
//
// The pair keeps a descriptor of its own on the slave, so the master neither sees EIO nor loses the
// slave's settings while no program has the slave open. That descriptor takes no flock and does not
// set TIOCEXCL, so a program still opens the slave exclusively (SerialDevice::Open), and a second
// program is refused. A program that dies without closing leaves TIOCEXCL set in the slave, which
// then refuses users without root until the pair is recreated; SerialDevice::Close clears it.

#include <optional>
#include <string>

#include "platform/serial_status.h"
#include "platform/sys_calls.h"

namespace tarvo::platform {

class PtyPair {
 public:
  /// Creates a pair with the slave in raw mode. On failure returns nullopt and sets *error.
  static std::optional<PtyPair> Create(SerialStatus* error = nullptr,
                                       SysCalls& sys = RealSysCalls());

  PtyPair(PtyPair&& other) noexcept;
  PtyPair& operator=(PtyPair&& other) noexcept;
  PtyPair(const PtyPair&) = delete;
  PtyPair& operator=(const PtyPair&) = delete;
  ~PtyPair();

  /// The master descriptor (owned; -1 after ReleaseMaster). Hand it over with
  /// SerialDevice::Attach(pair.ReleaseMaster(), name), which then owns it.
  int master_fd() const { return master_; }
  int ReleaseMaster();
  /// The path a program opens, e.g. "/dev/pts/7".
  const std::string& slave_path() const { return slave_path_; }

 private:
  explicit PtyPair(SysCalls& sys) : sys_(&sys) {}
  void Reset();

  SysCalls* sys_;
  int master_ = -1;
  int slave_keepalive_ =
      -1;  // keeps the master from seeing EIO while no program has the slave open
  std::string slave_path_;
};

}  // namespace tarvo::platform
