#pragma once
// Rfc2217Line: a serial port on another machine, served over TCP by a server that speaks the telnet
// COM port control option (RFC 2217), such as ser2net. Opened under the name
// "rfc2217://HOST:PORT".
//
// Bytes travel in telnet binary mode with 0xFF doubled; line settings, DTR, RTS, break and purges
// become the option's commands. A break the server reports (NOTIFY-LINESTATE) is placed in the
// received stream where it arrived: as with MemoryLine, BytesWaiting() counts only the bytes before
// the next break and the break enters Counters().breaks once reads reach it, so what came before a
// break is always read before the break is seen. Framing, parity and overrun reports are counted.
//
// Thread use as SerialDevice: Open and Configure from the owning thread; Read and Write from one
// thread each; Close, the modem lines, break, BytesWaiting, Purge and Counters from any thread.
// Close wakes a blocked Read or Write at once (ECANCELED).
//
// A lost connection closes the port: IsOpen() turns false, reads return what had arrived and then
// EIO with "connection lost", writes fail with EIO. Nothing is sent again by itself; a write that
// ended early says how many bytes were handed over.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/serial_line.h"
#include "platform/tcp_socket.h"

namespace tarvo::platform {

struct Rfc2217Options {
  uint32_t connect_timeout_ms = 5000;  // connecting and agreeing on the COM port option together
  uint32_t reply_timeout_ms = 2000;    // Configure's wait for the server's speed; control sends
  ResolveFunction resolve = ::getaddrinfo;
};

class Rfc2217Line final : public SerialLine {
 public:
  Rfc2217Line();
  ~Rfc2217Line() override;
  Rfc2217Line(const Rfc2217Line&) = delete;
  Rfc2217Line& operator=(const Rfc2217Line&) = delete;

  /// Connects to `name` ("rfc2217://HOST:PORT") and agrees on binary mode and the COM port option.
  /// Errors name the port and the reason: a malformed name, host not found, connection refused,
  /// no answer in time, a server without the COM port option.
  SerialStatus Open(const std::string& name, const Rfc2217Options& options = {});

  bool IsOpen() const override;
  const std::string& Path() const override;
  /// Sends every setting and waits (reply_timeout_ms) until the server applied them; a speed the
  /// server does not take within 2 % is ERANGE, as on a device. A server that does not answer
  /// in time leaves the settings sent and the result ok.
  SerialStatus Configure(const LineSettings& settings) override;
  void Close() override;
  TransferResult Read(uint8_t* buffer, std::size_t count, const ReadTimeouts& timeouts) override;
  TransferResult Write(const uint8_t* bytes, std::size_t count,
                       uint32_t total_ms = kNoDeadline) override;
  Support SetDtr(bool on) override;
  Support SetRts(bool on) override;
  Support SetBreak(bool on) override;
  std::optional<std::size_t> BytesWaiting() override;
  /// Asks the server to drop its buffers of the same direction and waits (reply_timeout_ms) for
  /// its answer; input drops what arrived here up to that answer, so bytes the line received
  /// after the purge are kept.
  void Purge(bool input, bool output) override;
  std::optional<LineCounters> Counters() override;
  /// Not the socket, which the line's own receiving thread drains: a descriptor raised while
  /// bytes, a break or the loss of the connection wait for the next read or query, and lowered
  /// once they are taken.
  int ReadinessHandle() const override;

  /// The speed the server last reported; 0 before it reported one.
  uint32_t ActualSpeed() const;
  /// The modem lines the server last reported (comport::kModemCts ...); nullopt before any.
  std::optional<uint8_t> ModemState() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace tarvo::platform
