#include "smart/serial/serial_port.h"

#include <cerrno>

#include "platform/com_ports.h"
#include "platform/serial_errors.h"
#include "platform/serial_line_factory.h"

namespace tarvo::smart {

namespace {

std::shared_ptr<platform::SerialLine> OpenComDevice(unsigned number) {
  platform::SerialStatus error;
  const auto path = platform::ComPortDevice(number, &error);
  if (!path) {
    throw CSerialException(
        error.error != 0 ? error.error : ENOENT,
        error.message.empty() ? "COM" + std::to_string(number) + ": no such port" : error.message);
  }
  return OpenNamedLine(*path);
}

// A break is "alone" when it is the only line condition that changed, as the Windows error word
// is exactly the break flag then.
bool BreakAlone(const platform::LineCounters& before, const platform::LineCounters& now) {
  return now.breaks != before.breaks && now.framing_errors == before.framing_errors &&
         now.parity_errors == before.parity_errors && now.overruns == before.overruns;
}

}  // namespace

std::shared_ptr<platform::SerialLine> OpenNamedLine(const std::string& name) {
  platform::SerialStatus status;
  std::shared_ptr<platform::SerialLine> line = platform::OpenSerialLine(name, &status);
  if (!line) throw CSerialException(status);
  return line;
}

CSerialPort::CSerialPort() : opener_(OpenComDevice) {}

CSerialPort::~CSerialPort() {
  Close();
}

void CSerialPort::Open(unsigned com_number, const PortSettings& settings) {
  Close();
  Use(opener_(com_number), settings);
}

void CSerialPort::OpenPath(const std::string& path, const PortSettings& settings) {
  Close();
  Use(OpenNamedLine(path), settings);
}

void CSerialPort::Attach(std::shared_ptr<platform::SerialLine> line, const PortSettings& settings) {
  Close();
  Use(std::move(line), settings);
}

void CSerialPort::Use(std::shared_ptr<platform::SerialLine> line, const PortSettings& settings) {
  if (!line || !line->IsOpen()) throw CSerialException(EBADF, "the port is not open");
  platform::LineSettings line_settings;
  if (const int error = ToLineSettings(settings, line_settings); error != 0) {
    line->Close();
    throw CSerialException(error, line->Path() + ": line settings not supported");
  }
  const platform::SerialStatus status = line->Configure(line_settings);
  if (!status) {
    line->Close();
    throw CSerialException(status);
  }
  line_ = std::move(line);
  counters_ = line_->Counters();
}

void CSerialPort::Close() {
  if (line_) line_->Close();
  line_.reset();
  counters_.reset();
}

bool CSerialPort::IsOpen() const {
  return line_ && line_->IsOpen();
}

int CSerialPort::ReadinessHandle() const {
  return IsOpen() ? line_->ReadinessHandle() : -1;
}

std::string CSerialPort::Name() const {
  return line_ ? line_->Path() : std::string();
}

platform::SerialLine& CSerialPort::Line(const char* what) {
  if (!IsOpen()) {
    throw CSerialException(
        EBADF, (line_ ? line_->Path() + ": " : std::string()) + what + " on a closed port");
  }
  return *line_;
}

std::size_t CSerialPort::Read(uint8_t* buffer, std::size_t count) {
  const auto result = Line("read").Read(buffer, count, platform::ReadTimeouts{0, 0});
  if (!result.status) throw CSerialException(result.status);
  return result.bytes;
}

std::size_t CSerialPort::Write(const uint8_t* bytes, std::size_t count) {
  const auto result = Line("write").Write(bytes, count, kWriteDeadlineMs);
  if (!result.status) throw CSerialException(result.status);
  return result.bytes;
}

std::size_t CSerialPort::WriteWithoutWaiting(const uint8_t* bytes, std::size_t count) {
  const auto result = Line("write").Write(bytes, count, 0);
  if (!result.status) throw CSerialException(result.status);
  return result.bytes;
}

void CSerialPort::SetBreak() {
  // A line without a break (a pty) is no failure: the module then never sees one, which the
  // simulator answers with its own rule.
  Line("set break").SetBreak(true);
}

void CSerialPort::ClearBreak() {
  Line("clear break").SetBreak(false);
}

void CSerialPort::PurgeTx() {
  Line("purge").Purge(false, true);
}

void CSerialPort::PurgeRx() {
  Line("purge").Purge(true, false);
}

QueueStatus CSerialPort::BytesWaiting() {
  platform::SerialLine& line = Line("query");
  const auto waiting = line.BytesWaiting();
  if (!waiting) throw CSerialException(platform::SerialError(line.Path(), EIO));
  QueueStatus status{*waiting, false};
  // Read the counters after the count: the in-memory end counts a break when a query reaches it.
  if (const auto now = line.Counters()) {
    if (counters_) status.break_alone = BreakAlone(*counters_, *now);
    counters_ = now;
  }
  return status;
}

}  // namespace tarvo::smart
