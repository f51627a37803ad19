#pragma once
// SerialDevice: one serial line on termios, opened exclusively, with the line settings, modem lines
// and timed transfers that both programs and the simulator need.
//
// A pseudo-terminal carries no modem lines, no break and no error counters: those calls answer
// kNotSupported there and never make anything fail. All system calls go through SysCalls so tests
// can inject failures (EACCES, EBUSY, a speed the driver does not take, ENOTTY for RTS and break,
// EINTR).

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/serial_status.h"
#include "platform/sys_calls.h"

namespace tarvo::platform {

enum class Parity : uint8_t { kNone, kOdd, kEven, kMark, kSpace };

/// Flow control of the line. Linux has one switch (CRTSCTS) for RTS input handshake and CTS output
/// flow control together; either request turns both on. While it is on the driver also drives RTS
/// from its input buffer's fill level, so a program that sets RTS itself (the workbench's
/// "High-level driver" mode with CTS output flow) competes with the driver when the buffer fills.
struct LineSettings {
  uint32_t speed = 115200;        // any speed; non-standard ones through termios2/BOTHER
  Parity parity = Parity::kNone;  // parity checking is on for odd, even, mark and space
  uint8_t stop_bits = 1;          // 1 or 2
  bool cts_output_flow = false;   // hold output while CTS is low
  bool rts_handshake = false;     // driver drives RTS from its input buffer's fill level
  bool rts = true;                // level of RTS when not in handshake
  bool dtr = true;                // DTR asserted while open
  bool xon_xoff = false;          // software flow control both ways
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

/// Thread use: Open, Attach and Configure from the thread that owns the port; Read and Write from
/// one thread each (the reader and the writer); Close, the modem lines, break, BytesWaiting, Purge
/// and Counters from any thread. The descriptor is closed only after every call using it has left.
///
/// The descriptor stays non-blocking: every wait is a poll() on it and on an eventfd that Close
/// signals, so a deadline or a Close ends a transfer at once, and no read or write can sleep in the
/// kernel where neither could reach it.
class SerialDevice {
 public:
  explicit SerialDevice(SysCalls& sys = RealSysCalls());
  ~SerialDevice();
  SerialDevice(const SerialDevice&) = delete;
  SerialDevice& operator=(const SerialDevice&) = delete;

  /// Opens `path` for exclusive reading and writing (flock, TIOCEXCL, and a UUCP lock file where a
  /// lock folder is writable, see uucp_lock.h) in raw mode, 8 data bits, speed unchanged. The
  /// error names the device and the reason; a busy device names the process that holds it.
  SerialStatus Open(const std::string& path);

  /// Takes over an open descriptor (the master side of a pty pair) without locking or line
  /// settings; Close closes it. Do not Configure a pty master: Linux applies a master's termios
  /// calls to the slave, that is to the other program's line.
  SerialStatus Attach(int fd, const std::string& name);

  /// Applies line settings (raw mode again, then each setting; DTR and RTS levels where the device
  /// has them). A speed the driver does not take within 2 % (what two UARTs tolerate between
  /// them) is reported with error ERANGE and a message that says which speed the line really runs
  /// at; every other setting is applied and the port stays usable; see ActualSpeed(). Any other
  /// error means the settings could not be applied.
  SerialStatus Configure(const LineSettings& settings);
  uint32_t ActualSpeed() const;

  bool IsOpen() const;
  /// The path given to Open (or the name given to Attach); kept after Close.
  const std::string& Path() const;

  /// Restores the line settings found at open and closes. Safe from any thread: a Read or Write
  /// blocked in another thread returns at once with ECANCELED. Idempotent.
  void Close();

  /// Reads up to `count` bytes, ending as ReadTimeouts says; EINTR is retried.
  TransferResult Read(uint8_t* buffer, std::size_t count, const ReadTimeouts& timeouts);
  /// Writes all `count` bytes unless `total_ms` passes first; EINTR is retried.
  TransferResult Write(const uint8_t* bytes, std::size_t count, uint32_t total_ms = kNoDeadline);

  Support SetDtr(bool on);
  Support SetRts(bool on);
  Support SetBreak(bool on);
  /// Bytes received and not yet read (FIONREAD); nullopt when closed or the call fails.
  std::optional<std::size_t> BytesWaiting();
  /// Drops queued input and/or output (tcflush).
  void Purge(bool input, bool output);
  /// nullopt when the device keeps no counters (a pty) or the port is closed.
  std::optional<LineCounters> Counters();

 private:
  struct Impl;
  class Use;
  Support SetModemLine(int line, bool on);

  std::unique_ptr<Impl> impl_;
};

}  // namespace tarvo::platform
