#pragma once
// TCP sockets for network serial ports: connecting with a time-out and a message that names the
// port and the reason, listening on a loopback address, and waiting on a socket with a deadline
// and a wake-up descriptor that Close signals.

#include <netdb.h>

#include <chrono>
#include <cstdint>
#include <string>

#include "platform/serial_status.h"

namespace tarvo::platform {

using SteadyTime = std::chrono::steady_clock::time_point;
/// A deadline that never comes.
inline constexpr SteadyTime kNoSteadyDeadline = SteadyTime::max();

/// getaddrinfo's signature: tests resolve names without asking a name server.
using ResolveFunction = int (*)(const char* host, const char* service, const addrinfo* hints,
                                addrinfo** result);

/// A connected, non-blocking TCP socket with Nagle's delay off (small packets go out at once), or
/// -1 with *error set. `name` starts every message ("rfc2217://rack1:7001: host not found").
int ConnectTcp(const std::string& name, const std::string& host, uint16_t port, uint32_t timeout_ms,
               SerialStatus* error, ResolveFunction resolve = ::getaddrinfo);

/// A listening, non-blocking socket on `address` (a numeric address such as "127.0.0.1" or "::1")
/// and `port` (0: any free one), or -1 with *error set.
int ListenTcp(const std::string& address, uint16_t port, SerialStatus* error);

/// The local port a socket is bound to; 0 when unknown.
uint16_t LocalPort(int fd);

enum class SocketWait { kReady, kTimeout, kWoken, kHangup };

/// Waits until `fd` is ready for `events`, `wake_fd` becomes readable, or `deadline` passes.
SocketWait WaitSocket(int fd, short events, int wake_fd, SteadyTime deadline);

/// The deadline `ms` from now; kNoSteadyDeadline for kNoDeadline (0xFFFFFFFF).
SteadyTime DeadlineIn(uint32_t ms);

}  // namespace tarvo::platform
