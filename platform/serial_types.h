#pragma once
// Line settings, transfer results and line counters shared by every end of a serial line.

#include <cstddef>
#include <cstdint>

#include "platform/serial_status.h"

namespace tarvo::platform {

enum class Parity : uint8_t { kNone, kOdd, kEven, kMark, kSpace };
enum class StopBits : uint8_t { kOne = 1, kTwo = 2 };

/// Flow control of the line. Linux has one switch (CRTSCTS) for RTS input handshake and CTS output
/// flow control together; either request turns both on. While it is on the driver also drives RTS
/// from its input buffer's fill level, so a program that sets RTS itself (the workbench's
/// "High-level driver" mode with CTS output flow) competes with the driver when the buffer fills.
struct LineSettings {
  uint32_t speed = 115200;        // any speed; non-standard ones through termios2/BOTHER
  Parity parity = Parity::kNone;  // parity checking is on for odd, even, mark and space
  StopBits stop_bits = StopBits::kOne;
  bool cts_output_flow = false;  // hold output while CTS is low
  bool rts_handshake = false;    // driver drives RTS from its input buffer's fill level
  bool rts = true;               // level of RTS when not in handshake
  bool dtr = true;               // DTR asserted while open
  bool xon_xoff = false;         // software flow control both ways
};

/// No deadline for a read or write.
inline constexpr uint32_t kNoDeadline = 0xFFFFFFFFu;

/// How long a read may take: it ends when all requested bytes arrived, when `total_ms` has passed
/// since it began, or, once at least one byte arrived, when `interval_ms` pass with no further
/// byte. Either value may be kNoDeadline; deadlines are computed in 64 bits.
struct ReadTimeouts {
  uint32_t interval_ms = 100;
  uint32_t total_ms = kNoDeadline;
};

/// A transfer that runs out of time is not a failure: `bytes` says how far it got and the status is
/// ok. The status is an error only when the port was closed (ECANCELED) or the device failed (EIO
/// when it went away).
struct TransferResult {
  std::size_t bytes = 0;  // bytes moved before the transfer ended
  SerialStatus status;
  /// The device is gone for good: the program at the other end of a pty closed it, or the adapter
  /// was unplugged (a hangup, a read that ends the file, EIO, ENXIO, ENODEV). Every later transfer
  /// would end the same way at once, so the owner closes the port instead of trying again.
  bool lost = false;
};

/// Running totals of line conditions kept by the driver (TIOCGICOUNT); compare two readings to see
/// what happened in between.
struct LineCounters {
  uint32_t breaks = 0;
  uint32_t framing_errors = 0;
  uint32_t parity_errors = 0;
  uint32_t overruns = 0;  // hardware and buffer overruns
};

/// kNotSupported when the device has no such line or signal (a pty: no modem lines, no break) or
/// the driver refused the call; never a reason to give up on the port.
enum class Support : uint8_t { kDone, kNotSupported };

}  // namespace tarvo::platform
