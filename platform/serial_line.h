#pragma once
// SerialLine: the line a host program talks to a module through. Ends: a termios device
// (SerialDevice, which also serves a pty), an in-memory end for tests that carries breaks and modem
// lines (MemoryLine), and room for a network serial port.
//
// Types shared by every end (LineSettings, ReadTimeouts, TransferResult, LineCounters, Support)
// are in serial_types.h.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/serial_status.h"
#include "platform/serial_types.h"

namespace tarvo::platform {

class SerialLine {
 public:
  virtual ~SerialLine() = default;

  virtual bool IsOpen() const = 0;
  /// The name the line was opened under; kept after Close.
  virtual const std::string& Path() const = 0;
  /// Applies line settings; see SerialDevice::Configure for what an error means.
  virtual SerialStatus Configure(const LineSettings& settings) = 0;
  /// Idempotent; safe from any thread for the device end.
  virtual void Close() = 0;

  /// Reads up to `count` bytes, ending as ReadTimeouts says. Reading no more than BytesWaiting()
  /// reported never waits.
  virtual TransferResult Read(uint8_t* buffer, std::size_t count, const ReadTimeouts& timeouts) = 0;
  /// Writes all `count` bytes unless `total_ms` passes first.
  virtual TransferResult Write(const uint8_t* bytes, std::size_t count,
                               uint32_t total_ms = kNoDeadline) = 0;

  virtual Support SetDtr(bool on) = 0;
  virtual Support SetRts(bool on) = 0;
  /// Starts (true) or ends (false) a break condition on the transmit line.
  virtual Support SetBreak(bool on) = 0;
  /// Bytes received and not yet read; nullopt when closed or the query fails.
  virtual std::optional<std::size_t> BytesWaiting() = 0;
  /// Drops queued input and/or output.
  virtual void Purge(bool input, bool output) = 0;
  /// Running totals of received breaks and line errors; nullopt when the end keeps none (a pty).
  virtual std::optional<LineCounters> Counters() = 0;

  /// A descriptor that polls readable (POLLIN, or POLLHUP/POLLERR when the line is lost) whenever
  /// the line has something for Read or BytesWaiting, so an idle caller can sleep in poll() or an
  /// event loop instead of asking on a timer; -1 when closed or when the end cannot tell. It may
  /// also wake with nothing to read (an empty query is harmless); received breaks that come with
  /// no byte need not wake it (see each end). Owned by the line; valid until Close.
  virtual int ReadinessHandle() const { return -1; }
};

}  // namespace tarvo::platform
