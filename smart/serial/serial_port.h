#pragma once
// CSerialPort: the control panel's port to the module (and to a modem). Synchronous, for one
// thread: reads are sized from BytesWaiting so they never wait. Every failure but those of Close
// and IsOpen raises CSerialException with the errno and a message naming the device.
//
// The line behind it is any platform::SerialLine: a port opened by COM number (ports.ini rule) or
// by name (a device path or "rfc2217://HOST:PORT", a serial port on another machine), or a line
// handed over by the caller (the in-memory cable in tests).

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/serial_line.h"
#include "smart/serial/line_modes.h"
#include "smart/serial/serial_exception.h"

namespace tarvo::smart {

/// What BytesWaiting found: the queued byte count, and whether a break arrived since the last
/// query with no other line error beside it.
struct QueueStatus {
  std::size_t bytes = 0;
  bool break_alone = false;
};

/// Opens a port by name (a device path, a COM name or "rfc2217://HOST:PORT"); throws
/// CSerialException naming the port and the reason.
std::shared_ptr<platform::SerialLine> OpenNamedLine(const std::string& name);

class CSerialPort {
 public:
  /// Opens the line of a COM number; throws CSerialException. The default maps the number by the
  /// shared ports rule and opens the device; tests hand in their own lines.
  using ComOpener = std::function<std::shared_ptr<platform::SerialLine>(unsigned number)>;

  CSerialPort();
  ~CSerialPort();
  CSerialPort(const CSerialPort&) = delete;
  CSerialPort& operator=(const CSerialPort&) = delete;

  void SetComOpener(ComOpener opener) { opener_ = std::move(opener); }

  /// Closes first when open. COM0 and unmapped numbers fail like a missing device.
  void Open(unsigned com_number, const PortSettings& settings);
  /// Opens a port by name, as OpenNamedLine.
  void OpenPath(const std::string& path, const PortSettings& settings);
  /// Uses a line that is already open (and that the caller keeps alive), with these settings.
  void Attach(std::shared_ptr<platform::SerialLine> line, const PortSettings& settings);
  void Close();
  bool IsOpen() const;
  std::string Name() const;

  std::size_t Read(uint8_t* buffer, std::size_t count);
  /// Writes what the line takes within the write deadline; a short count is not an error.
  std::size_t Write(const uint8_t* bytes, std::size_t count);
  /// Writes what the line takes now, without waiting; 0 when it takes nothing.
  std::size_t WriteWithoutWaiting(const uint8_t* bytes, std::size_t count);
  void SetBreak();
  void ClearBreak();
  void PurgeTx();
  void PurgeRx();
  QueueStatus BytesWaiting();
  /// The line's readiness descriptor (SerialLine::ReadinessHandle); -1 while closed.
  int ReadinessHandle() const;

  /// How long one Write may wait for a line held back by flow control.
  static constexpr uint32_t kWriteDeadlineMs = 2000;

 private:
  void Use(std::shared_ptr<platform::SerialLine> line, const PortSettings& settings);
  platform::SerialLine& Line(const char* what);

  ComOpener opener_;
  std::shared_ptr<platform::SerialLine> line_;
  std::optional<platform::LineCounters> counters_;
};

}  // namespace tarvo::smart
