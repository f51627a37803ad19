#pragma once
// Rfc2217Server: the server end of a network serial port. It listens on a loopback TCP port,
// takes one client at a time (a second one is closed at once), speaks the telnet COM port option
// (RFC 2217) with it and hands what the client does to an Rfc2217Port: its bytes, line settings,
// breaks and purges. The serial side sends bytes, breaks and modem lines back through Send,
// SendBreak and SendModemState. velda-sim puts its module model behind it; tests use it as the
// far end of Rfc2217Line.
//
// Threads: the port's callbacks run on the server's own thread. Send, SendBreak, SendLineState and
// SendModemState may be called from any thread, the callbacks included; they block while the
// client does not read (its data waits meanwhile), and return false when no client is connected.

#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "platform/serial_status.h"
#include "platform/serial_types.h"

namespace tarvo::platform {

/// The serial side behind the server. Every call comes from the server's thread.
class Rfc2217Port {
 public:
  virtual ~Rfc2217Port() = default;
  virtual void OnClientData(std::span<const uint8_t> bytes) = 0;
  /// The client changed a line setting (speed, parity, stop bits, flow control, DTR or RTS);
  /// `settings` holds all of them. Returns the speed the line really runs at.
  virtual uint32_t OnLineSettings(const LineSettings& settings) { return settings.speed; }
  /// The client starts (true) or ends (false) a break.
  virtual void OnBreak(bool /*on*/) {}
  /// The client asks to drop what the serial side received and has not sent yet (`receive`) and
  /// what the client sent and the line has not taken yet (`transmit`).
  virtual void OnPurge(bool /*receive*/, bool /*transmit*/) {}
  virtual void OnClientConnected() {}
  virtual void OnClientGone() {}
};

class Rfc2217Server {
 public:
  explicit Rfc2217Server(Rfc2217Port& port);
  ~Rfc2217Server();
  Rfc2217Server(const Rfc2217Server&) = delete;
  Rfc2217Server& operator=(const Rfc2217Server&) = delete;

  /// Listens on `address` ("127.0.0.1" or "::1") and `port` (0: a free one, see port()).
  SerialStatus Start(uint16_t port = 0, const std::string& address = "127.0.0.1");
  /// Disconnects the client and stops listening. Idempotent; not from a callback.
  void Stop();

  uint16_t port() const;
  /// The name a client opens: "rfc2217://127.0.0.1:PORT".
  std::string Url() const;
  bool HasClient() const;
  /// Waits up to `timeout_ms` for a client that finished the option negotiation.
  bool WaitForClient(uint32_t timeout_ms) const;
  /// The line settings as the client last set them.
  LineSettings Settings() const;

  /// Bytes from the serial side to the client.
  bool Send(std::span<const uint8_t> bytes);
  /// A break received on the serial side: NOTIFY-LINESTATE with the break bit, after every byte
  /// sent before it, unless the client's line-state mask leaves breaks out.
  bool SendBreak();
  /// Line-state bits (comport::kLineFramingError ...), filtered by the client's mask.
  bool SendLineState(uint8_t bits);
  /// Modem lines (comport::kModemCts ...), filtered by the client's mask.
  bool SendModemState(uint8_t bits);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace tarvo::platform
