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

#include "platform/serial_line.h"
#include "platform/serial_status.h"
#include "platform/sys_calls.h"

namespace tarvo::platform {

/// Thread use: Open, Attach and Configure from the thread that owns the port; Read and Write from
/// one thread each (the reader and the writer); Close, the modem lines, break, BytesWaiting, Purge
/// and Counters from any thread. The descriptor is closed only after every call using it has left.
///
/// The descriptor stays non-blocking: every wait is a poll() on it and on an eventfd that Close
/// signals, so a deadline or a Close ends a transfer at once, and no read or write can sleep in the
/// kernel where neither could reach it.
class SerialDevice final : public SerialLine {
 public:
  explicit SerialDevice(SysCalls& sys = RealSysCalls());
  ~SerialDevice() override;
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
  SerialStatus Configure(const LineSettings& settings) override;
  uint32_t ActualSpeed() const;

  bool IsOpen() const override;
  /// The path given to Open (or the name given to Attach); kept after Close.
  const std::string& Path() const override;

  /// Restores the line settings found at open and closes. Safe from any thread: a Read or Write
  /// blocked in another thread returns at once with ECANCELED. Idempotent.
  void Close() override;

  /// Reads up to `count` bytes, ending as ReadTimeouts says; EINTR is retried.
  TransferResult Read(uint8_t* buffer, std::size_t count, const ReadTimeouts& timeouts) override;
  /// Writes all `count` bytes unless `total_ms` passes first; EINTR is retried.
  TransferResult Write(const uint8_t* bytes, std::size_t count,
                       uint32_t total_ms = kNoDeadline) override;

  Support SetDtr(bool on) override;
  Support SetRts(bool on) override;
  Support SetBreak(bool on) override;
  /// Bytes received and not yet read (FIONREAD); nullopt when closed or the call fails.
  std::optional<std::size_t> BytesWaiting() override;
  /// Drops queued input and/or output (tcflush).
  void Purge(bool input, bool output) override;
  /// nullopt when the device keeps no counters (a pty) or the port is closed.
  std::optional<LineCounters> Counters() override;
  /// The device's own descriptor. A received break alone does not make it readable (the line runs
  /// with IGNBRK, so the break is only counted); it is seen on the next query.
  int ReadinessHandle() const override;

 private:
  struct Impl;
  class Use;
  Support SetModemLine(int line, bool on);

  std::unique_ptr<Impl> impl_;
};

}  // namespace tarvo::platform
