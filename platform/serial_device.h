#pragma once
// SerialDevice: one serial line on termios, opened exclusively, with the line settings, modem lines
// and timed transfers that both programs and the simulator need.
//
// A pseudo-terminal carries no modem lines, no break and no error counters: those calls answer
// kNotSupported there and never make anything fail. All system calls go through SysCalls so tests can
// inject failures (EACCES, EBUSY, a speed the driver does not take, ENOTTY for RTS and break, EINTR).

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/serial_status.h"
#include "platform/sys_calls.h"

namespace tarvo::platform {

enum class Parity : uint8_t { kNone, kOdd, kEven, kMark, kSpace };

/// Flow control of the line. Linux has one switch (CRTSCTS) for RTS input handshake and CTS output
/// flow control together; either request turns it on.
struct LineSettings {
  uint32_t speed = 115200;       // any speed; non-standard ones through termios2/BOTHER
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
/// since it began, or, once at least one byte arrived, when `interval_ms` pass with no further byte.
/// Either value may be kNoDeadline; deadlines are computed in 64 bits.
struct ReadTimeouts {
  uint32_t interval_ms = 100;
  uint32_t total_ms = kNoDeadline;
};

struct TransferResult {
  std::size_t bytes = 0;  // bytes moved before the transfer ended
  SerialStatus status;    // ok, or why it ended early (closed: ECANCELED; line error: errno)
};

/// Counters of line conditions the driver saw since the port was opened (TIOCGICOUNT).
struct LineCounters {
  uint32_t breaks = 0;
  uint32_t framing_errors = 0;
  uint32_t parity_errors = 0;
  uint32_t overruns = 0;  // hardware and buffer overruns
};

enum class Support : uint8_t { kDone, kNotSupported };

class SerialDevice {
 public:
  explicit SerialDevice(SysCalls& sys = RealSysCalls());
  ~SerialDevice();
  SerialDevice(const SerialDevice&) = delete;
  SerialDevice& operator=(const SerialDevice&) = delete;

  /// Opens `path` for exclusive reading and writing (flock, TIOCEXCL, and a UUCP lock file where a
  /// lock folder is writable) in raw mode, 8 data bits. The error names the device and the reason.
  SerialStatus Open(const std::string& path);

  /// Takes over an open descriptor (the master side of a pty pair) without locking or line settings.
  SerialStatus Attach(int fd, const std::string& name);

  /// Applies line settings. A speed the driver does not take exactly is reported (the status says
  /// which speed the line really runs at) but leaves the port usable; see ActualSpeed().
  SerialStatus Configure(const LineSettings& settings);
  uint32_t ActualSpeed() const;

  bool IsOpen() const;
  const std::string& Path() const;

  /// Restores the line settings found at open and closes. Safe from any thread: a Read or Write
  /// blocked in another thread returns at once with ECANCELED. Idempotent.
  void Close();

  TransferResult Read(uint8_t* buffer, std::size_t count, const ReadTimeouts& timeouts);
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
  std::unique_ptr<Impl> impl_;
};

}  // namespace tarvo::platform
