/*
 * Serves one serial port, the Rfc2217Port given at construction, to one TCP client at a time,
 * speaking telnet with the COM port control option. Start opens a listening socket and an eventfd,
 * and a thread running Run polls both along with the client. Client bytes go through TelnetParser
 * back into Impl as a TelnetSink: data goes to the port, and option commands change the shared
 * settings and are answered. Settings, masks and modem state live under `mutex`, and `send_mutex`
 * lets only one writer at a time onto the socket. Send, SendLineState and SendModemState are
 * called from other threads; Stop ends the thread through the eventfd.
 */
#include "platform/rfc2217_server.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include <fmt/format.h>

#include "platform/com_port_option.h"
#include "platform/network_port_name.h"
#include "platform/tcp_socket.h"
#include "platform/telnet_encoding.h"
#include "platform/telnet_negotiation.h"
#include "platform/telnet_parser.h"

namespace tarvo::platform {
namespace {

using namespace telnet;
using namespace comport;

constexpr char kServerName[] = "tarvo rfc2217 server";

TelnetNegotiation ServerNegotiation() {
  // Some clients also ask the server to perform the COM port option (DO); agreeing costs nothing.
  return TelnetNegotiation({kBinary, kSuppressGoAhead, kComPortOption}, {kBinary, kComPortOption});
}

}  // namespace

// Holds the server state and is the sink the parser calls with the current client's data,
// negotiations and subnegotiations.
struct Rfc2217Server::Impl final : TelnetSink {
  explicit Impl(Rfc2217Port& serial) : port(serial) {}

  Rfc2217Port& port;
  std::string address;
  uint16_t listen_port = 0;
  int listen_fd = -1;
  int wake_fd = -1;
  std::thread thread;

  mutable std::mutex mutex;
  mutable std::condition_variable changed;
  bool stopping = false;
  int client_fd = -1;
  bool ready = false;  // the client agreed on the COM port option
  // Set by the client's FLOWCONTROL-SUSPEND; Send waits while it is true.
  bool suspended = false;
  LineSettings settings;
  // Kept and answered here only; it is never handed to the port.
  uint8_t data_size = 8;
  bool break_on = false;
  // A zero line mask means no line state is reported until the client sets one, while 0xFF passes
  // every modem line.
  uint8_t line_mask = 0;  // the option's initial masks
  uint8_t modem_mask = 0xFF;
  // The last state given to SendModemState; it outlives a client.
  uint8_t modem_state = 0;

  std::mutex send_mutex;  // one writer on the client socket at a time; taken before `mutex`

  // Server thread only.
  TelnetParser parser;
  TelnetNegotiation negotiation = ServerNegotiation();

  // Sends everything unless the client goes away or the server stops.
  bool SendRaw(std::span<const uint8_t> bytes) {
    // Held for the whole send, so DropClient, which takes it too, cannot close the descriptor
    // while it is in use.
    std::lock_guard send(send_mutex);
    int fd = -1;
    {
      std::lock_guard guard(mutex);
      fd = client_fd;
    }
    if (fd < 0) return false;
    std::size_t sent = 0;
    while (sent < bytes.size()) {
      const ssize_t n =
          ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
      if (n > 0) {
        sent += static_cast<std::size_t>(n);
        continue;
      }
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && errno != EAGAIN) return false;
      // Reached on EAGAIN or a zero-byte send; a wake-up from Stop or a socket error gives up with
      // false.
      if (WaitSocket(fd, POLLOUT, wake_fd, kNoSteadyDeadline) != SocketWait::kReady) return false;
    }
    return true;
  }

  void Reply(uint8_t command, uint8_t value) {
    std::vector<uint8_t> out;
    // The offset turns the client's command code into the server's answer code.
    AppendCommand(out, kServerOffset + command, value);
    SendRaw(out);
  }

  void Accept() {
    const int fd = ::accept4(listen_fd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) return;
    // A client that already hung up is drained and dropped first, so its successor is not refused
    // as a second client.
    if (ClientGone()) DropClient();
    {
      std::lock_guard guard(mutex);
      if (client_fd >= 0) {
        ::close(fd);  // one client at a time, as a serial port has one user
        return;
      }
      const int on = 1;
      ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
      client_fd = fd;
      // Masks and flags restart with each client, while settings, modem state and data size carry
      // over from the last one.
      ready = false;
      suspended = false;
      break_on = false;
      line_mask = 0;
      modem_mask = 0xFF;
    }
    // Only this thread uses the parser and negotiation state, so they are reset without the lock.
    parser = TelnetParser();
    negotiation = ServerNegotiation();
    std::vector<uint8_t> hello;
    // Asks the client to take on the COM port and binary options and offers binary in return;
    // ready turns true only once the client agrees.
    negotiation.RequestRemote(kComPortOption, hello);
    negotiation.OfferLocal(kBinary, hello);
    negotiation.RequestRemote(kBinary, hello);
    SendRaw(hello);
    port.OnClientConnected();
  }

  // The connected client has closed its end and only its pending bytes are left unread; those
  // go to the port first.
  bool ClientGone() {
    int fd = -1;
    {
      std::lock_guard guard(mutex);
      fd = client_fd;
    }
    if (fd < 0) return false;
    std::vector<uint8_t> buffer(1u << 16);
    // At most 64 reads of 64 KiB; a client still sending after that counts as present.
    for (int reads = 0; reads < 64; ++reads) {
      const ssize_t n = ::recv(fd, buffer.data(), buffer.size(), MSG_DONTWAIT);
      if (n > 0) {
        parser.Feed(std::span(buffer.data(), static_cast<std::size_t>(n)), *this);
        continue;
      }
      // End of stream or a real error means gone; EAGAIN means the client is still connected with
      // nothing pending.
      return n == 0 || (errno != EAGAIN && errno != EINTR);
    }
    return false;
  }

  void DropClient() {
    {
      // Same order as everywhere: send_mutex before mutex.
      std::lock_guard send(send_mutex);
      std::lock_guard guard(mutex);
      if (client_fd < 0) return;
      ::close(client_fd);
      client_fd = -1;
      ready = false;
      // Wakes Send waiting on a suspended client and WaitForClient.
      changed.notify_all();
    }
    // Called with no lock held, after the descriptor is closed.
    port.OnClientGone();
  }

  void Run() {
    std::vector<uint8_t> buffer(1u << 16);
    for (;;) {
      int fd = -1;
      {
        std::lock_guard guard(mutex);
        fd = client_fd;
      }
      pollfd fds[3] = {{wake_fd, POLLIN, 0}, {listen_fd, POLLIN, 0}, {fd, POLLIN, 0}};
      // Without a client only the first two entries are polled. A poll error other than EINTR ends
      // the thread as a stop would.
      if (::poll(fds, fd >= 0 ? 3 : 2, -1) < 0) {
        if (errno == EINTR) continue;
        break;
      }
      // Only Stop writes the wake descriptor, so any event there ends the loop.
      if (fds[0].revents != 0) break;
      // The client first: one that closed and reconnected at once must be seen gone before its
      // new connection is taken.
      if (fd >= 0 && fds[2].revents != 0) {
        const ssize_t n = ::recv(fd, buffer.data(), buffer.size(), MSG_DONTWAIT);
        if (n > 0) {
          parser.Feed(std::span(buffer.data(), static_cast<std::size_t>(n)), *this);
        } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
          DropClient();
        }
      }
      if (fds[1].revents != 0) Accept();
    }
    // Leaving the loop closes the client and tells the port.
    DropClient();
  }

  // --- TelnetSink, on the server thread ---
  void OnData(std::span<const uint8_t> bytes) override { port.OnClientData(bytes); }

  void OnNegotiation(uint8_t verb, uint8_t option) override {
    std::vector<uint8_t> answer;
    negotiation.OnNegotiation(verb, option, answer);
    if (!answer.empty()) SendRaw(answer);
    // ready follows whether the client performs the COM port option; waiters are woken only when
    // it changes.
    const bool agreed = negotiation.RemoteEnabled(kComPortOption);
    bool now_ready = false;
    {
      std::lock_guard guard(mutex);
      if (agreed != ready) {
        ready = agreed;
        now_ready = agreed;
        changed.notify_all();
      }
    }
    // A client learns the modem lines from notifications only; give it their state at the start.
    if (now_ready) NotifyModemState();
  }

  void NotifyModemState() {
    uint8_t state = 0;
    {
      std::lock_guard guard(mutex);
      state = modem_state & modem_mask;
    }
    Reply(kNotifyModemState, state);
  }

  void OnSubnegotiation(uint8_t option, std::span<const uint8_t> payload) override {
    // Only non-empty COM port option subnegotiations are handled.
    if (option != kComPortOption || payload.empty()) return;
    const uint8_t command = payload[0];
    const std::span<const uint8_t> value = payload.subspan(1);
    if (command == kSetBaudRate) {
      SetBaudRate(value);
      return;
    }
    if (command == kSignature) {
      // A signature with a value is the client's own and gets no answer; a bare one asks for ours,
      // sent without its terminating null.
      if (value.empty()) {
        std::vector<uint8_t> out;
        AppendCommand(
            out, kServerOffset + kSignature,
            std::span(reinterpret_cast<const uint8_t*>(kServerName), sizeof kServerName - 1));
        SendRaw(out);
      }
      return;
    }
    // Requests for the line and modem state and flow-control requests carry no value (a client
    // that polls the modem lines sends NOTIFY-MODEMSTATE bare).
    if (value.empty() && command != kNotifyLineState && command != kNotifyModemState &&
        command != kFlowControlSuspend && command != kFlowControlResume) {
      return;
    }
    // Only the first value byte is used; any further bytes are ignored.
    Command1(command, value.empty() ? uint8_t{0} : value[0]);
  }

  void SetBaudRate(std::span<const uint8_t> value) {
    const std::optional<uint32_t> speed = ReadBaudRate(value);
    if (!speed) return;
    LineSettings now = Settings();
    uint32_t actual = now.speed;
    // Speed 0 is a query: the current speed is answered and the port is not called. Otherwise the
    // answer is the speed the port reports it set, for example 115200 asked and a nearby rate
    // returned.
    if (*speed != 0) {
      now.speed = *speed;
      actual = port.OnLineSettings(now);
      std::lock_guard guard(mutex);
      settings.speed = actual;
    }
    std::vector<uint8_t> out;
    AppendBaudRate(out, kServerOffset + kSetBaudRate, actual);
    SendRaw(out);
  }

  LineSettings Settings() const {
    std::lock_guard guard(mutex);
    return settings;
  }

  // Applies a changed setting and tells the port.
  void Apply(const LineSettings& next) {
    {
      // Stored before the port is called, so Settings() during OnLineSettings already sees the
      // change; the speed is then replaced by the port's answer.
      std::lock_guard guard(mutex);
      settings = next;
    }
    const uint32_t actual = port.OnLineSettings(next);
    std::lock_guard guard(mutex);
    settings.speed = actual;
  }

  void Command1(uint8_t command, uint8_t value) {
    LineSettings next = Settings();
    switch (command) {
      case kSetDataSize:
        // Sizes outside 5 to 8, the query 0 among them, leave the size as it is; the answer is
        // always the size in force.
        if (value >= 5 && value <= 8) data_size = value;
        Reply(command, data_size);
        break;
      case kSetParity:
        // A value ParityFromValue does not take changes nothing; the answer is the parity in force
        // either way.
        if (const std::optional<Parity> parity = ParityFromValue(value)) {
          next.parity = *parity;
          Apply(next);
        }
        Reply(command, ParityValue(Settings().parity));
        break;
      case kSetStopSize:
        if (const std::optional<StopBits> stop = StopBitsFromValue(value)) {
          next.stop_bits = *stop;
          Apply(next);
        }
        Reply(command, StopSizeValue(Settings().stop_bits));
        break;
      case kSetControl: Reply(command, Control(value, next)); break;
      // No line condition is tracked here, so a line state request is answered with 0.
      case kNotifyLineState: Reply(command, 0); break;
      case kNotifyModemState: NotifyModemState(); break;
      case kFlowControlSuspend:
      case kFlowControlResume: {
        std::lock_guard guard(mutex);
        suspended = command == kFlowControlSuspend;
        changed.notify_all();
        break;
      }
      case kSetLineStateMask:
      case kSetModemStateMask: {
        {
          std::lock_guard guard(mutex);
          (command == kSetLineStateMask ? line_mask : modem_mask) = value;
        }
        Reply(command, value);
        if (command == kSetModemStateMask) NotifyModemState();
        break;
      }
      case kPurgeData:
        // An out-of-range value reaches no port, but it is still echoed.
        if (value >= kPurgeReceive && value <= kPurgeBoth) {
          port.OnPurge((value & kPurgeReceive) != 0, (value & kPurgeTransmit) != 0);
        }
        Reply(command, value);
        break;
      default: break;
    }
  }

  // SET-CONTROL: applies `value` and returns the answer (the state now in force).
  uint8_t Control(uint8_t value, LineSettings next) {
    const auto flow = [&](bool hardware, bool xon_xoff) {
      // Hardware flow sets both output CTS flow and RTS handshake; inbound and outbound requests
      // change the same fields.
      next.cts_output_flow = next.rts_handshake = hardware;
      next.xon_xoff = xon_xoff;
      Apply(next);
    };
    switch (value) {
      case kFlowNone:
      case kInboundFlowNone: flow(false, false); break;
      case kFlowXonXoff:
      case kInboundFlowXonXoff: flow(false, true); break;
      case kFlowHardware:
      case kInboundFlowHardware: flow(true, false); break;
      case kBreakOn:
      case kBreakOff: {
        const bool on = value == kBreakOn;
        {
          std::lock_guard guard(mutex);
          break_on = on;
        }
        port.OnBreak(on);
        break;
      }
      case kDtrOn:
      case kDtrOff:
        next.dtr = value == kDtrOn;
        Apply(next);
        break;
      case kRtsOn:
      case kRtsOff:
        next.rts = value == kRtsOn;
        Apply(next);
        break;
      default: break;
    }
    const LineSettings now = Settings();
    std::lock_guard guard(mutex);
    switch (value) {
      case kControlAskFlow:
      case kFlowNone:
      case kFlowXonXoff:
      case kFlowHardware: return FlowValue(now);
      case kControlAskInboundFlow:
      case kInboundFlowNone:
      case kInboundFlowXonXoff:
      // Inbound answers are the outbound flow code shifted by the distance between the two
      // families of codes.
      case kInboundFlowHardware: return FlowValue(now) + (kInboundFlowNone - kFlowNone);
      case kControlAskBreak:
      case kBreakOn:
      case kBreakOff: return break_on ? kBreakOn : kBreakOff;
      case kControlAskDtr:
      case kDtrOn:
      case kDtrOff: return now.dtr ? kDtrOn : kDtrOff;
      case kControlAskRts:
      case kRtsOn:
      case kRtsOff: return now.rts ? kRtsOn : kRtsOff;
      // Unknown values are echoed unchanged.
      default: return value;
    }
  }
};

Rfc2217Server::Rfc2217Server(Rfc2217Port& port) : impl_(std::make_unique<Impl>(port)) {}

Rfc2217Server::~Rfc2217Server() {
  Stop();
}

SerialStatus Rfc2217Server::Start(uint16_t port, const std::string& address) {
  // Restarting stops any running thread and closes its descriptors first.
  Stop();
  Impl& d = *impl_;
  SerialStatus status;
  const int fd = ListenTcp(address, port, &status);
  if (fd < 0) return status;
  const int wake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (wake < 0) {
    const int error = errno;
    ::close(fd);
    return {error, fmt::format("{} port {}: cannot create an event descriptor", address, port)};
  }
  d.address = address;
  d.listen_fd = fd;
  d.wake_fd = wake;
  // With port 0 the system picks a free port; this reads back which one it chose.
  d.listen_port = LocalPort(fd);
  {
    std::lock_guard guard(d.mutex);
    d.stopping = false;
  }
  // The thread keeps a reference to Impl, which stays at one address inside the unique_ptr until
  // destruction, and Stop joins the thread first.
  d.thread = std::thread([&d] { d.Run(); });
  return SerialStatus::Ok();
}

void Rfc2217Server::Stop() {
  Impl& d = *impl_;
  // Never started, or already stopped: nothing to do.
  if (!d.thread.joinable()) return;
  {
    std::lock_guard guard(d.mutex);
    // Setting stopping under the mutex and notifying releases Send and WaitForClient waiting on
    // `changed`.
    d.stopping = true;
    d.changed.notify_all();
  }
  const uint64_t one = 1;
  // Wakes both the poll in Run and any SendRaw waiting in WaitSocket; the descriptors are closed
  // only after the join.
  [[maybe_unused]] const ssize_t ignored = ::write(d.wake_fd, &one, sizeof one);
  d.thread.join();
  ::close(d.listen_fd);
  ::close(d.wake_fd);
  d.listen_fd = d.wake_fd = -1;
}

uint16_t Rfc2217Server::port() const {
  return impl_->listen_port;
}

std::string Rfc2217Server::Url() const {
  return FormatNetworkPortName(impl_->address, impl_->listen_port);
}

bool Rfc2217Server::HasClient() const {
  std::lock_guard guard(impl_->mutex);
  return impl_->client_fd >= 0;
}

bool Rfc2217Server::WaitForClient(uint32_t timeout_ms) const {
  Impl& d = *impl_;
  std::unique_lock lock(d.mutex);
  return d.changed.wait_for(lock, std::chrono::milliseconds(timeout_ms), [&] {
    // True only if a client agreed on the COM port option in time; a stop ends the wait early with
    // false.
    return d.ready || d.stopping;
  }) && d.ready;
}

LineSettings Rfc2217Server::Settings() const {
  return impl_->Settings();
}

bool Rfc2217Server::Send(std::span<const uint8_t> bytes) {
  Impl& d = *impl_;
  {
    std::unique_lock lock(d.mutex);
    // Waits with no deadline while the client has suspended output; a client leaving or a stop
    // ends the wait with false.
    d.changed.wait(lock, [&] { return !d.suspended || d.stopping || d.client_fd < 0; });
    if (d.client_fd < 0 || d.stopping) return false;
  }
  std::vector<uint8_t> escaped;
  escaped.reserve(bytes.size() + 16);
  // Data bytes equal to telnet's command byte are doubled so the client does not read them as
  // commands.
  AppendEscaped(escaped, bytes);
  return d.SendRaw(escaped);
}

bool Rfc2217Server::SendBreak() {
  return SendLineState(kLineBreak);
}

bool Rfc2217Server::SendLineState(uint8_t bits) {
  Impl& d = *impl_;
  uint8_t masked = 0;
  {
    std::lock_guard guard(d.mutex);
    if (d.client_fd < 0) return false;
    masked = bits & d.line_mask;
  }
  // When the mask hides every bit nothing is sent, and the result is still true.
  if (masked == 0) return true;
  std::vector<uint8_t> out;
  AppendCommand(out, kServerOffset + kNotifyLineState, masked);
  return d.SendRaw(out);
}

bool Rfc2217Server::SendModemState(uint8_t bits) {
  Impl& d = *impl_;
  uint8_t masked = 0;
  {
    // The lines have a state with or without a client; a client that asks later gets it.
    std::lock_guard guard(d.mutex);
    d.modem_state = bits;
    if (d.client_fd < 0) return false;
    masked = bits & d.modem_mask;
  }
  if (masked == 0) return true;
  std::vector<uint8_t> out;
  AppendCommand(out, kServerOffset + kNotifyModemState, masked);
  return d.SendRaw(out);
}

}  // namespace tarvo::platform
