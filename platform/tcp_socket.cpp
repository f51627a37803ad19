#include "platform/tcp_socket.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <memory>

#include <fmt/format.h>

#include "platform/serial_types.h"

namespace tarvo::platform {
namespace {

int PollTimeoutMs(SteadyTime deadline) {
  if (deadline == kNoSteadyDeadline) return -1;
  const auto left = deadline - std::chrono::steady_clock::now();
  if (left <= left.zero()) return 0;
  const auto ms = std::chrono::ceil<std::chrono::milliseconds>(left).count();
  return static_cast<int>(std::min<int64_t>(ms, INT_MAX));
}

SerialStatus ConnectFailure(const std::string& name, const std::string& host, uint16_t port,
                            uint32_t timeout_ms, int error) {
  switch (error) {
    case ECONNREFUSED:
      return {error, fmt::format("{}: connection refused; no server listens on port {} of {}", name,
                                 port, host)};
    case ETIMEDOUT:
      return {error, fmt::format("{}: no answer from {} within {} ms", name, host, timeout_ms)};
    case ENETUNREACH:
    case EHOSTUNREACH:
      return {error, fmt::format("{}: {} cannot be reached from here", name, host)};
    default:
      return {error, fmt::format("{}: cannot connect to {}: {}", name, host, std::strerror(error))};
  }
}

// Connects one address within `deadline`; 0 or the errno.
int ConnectOne(int fd, const addrinfo& address, SteadyTime deadline) {
  if (::connect(fd, address.ai_addr, address.ai_addrlen) == 0) return 0;
  if (errno != EINPROGRESS && errno != EINTR) return errno;
  switch (WaitSocket(fd, POLLOUT, -1, deadline)) {
    case SocketWait::kTimeout: return ETIMEDOUT;
    case SocketWait::kReady:
    case SocketWait::kHangup:
    case SocketWait::kWoken: break;
  }
  int result = 0;
  socklen_t size = sizeof result;
  if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &result, &size) != 0) return errno;
  return result;
}

}  // namespace

SteadyTime DeadlineIn(uint32_t ms) {
  if (ms == kNoDeadline) return kNoSteadyDeadline;
  return std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
}

SocketWait WaitSocket(int fd, short events, int wake_fd, SteadyTime deadline) {
  for (;;) {
    pollfd fds[2] = {{fd, events, 0}, {wake_fd, POLLIN, 0}};
    const int ready = ::poll(fds, wake_fd >= 0 ? 2 : 1, PollTimeoutMs(deadline));
    if (ready < 0) {
      if (errno == EINTR) continue;
      return SocketWait::kHangup;
    }
    if (wake_fd >= 0 && fds[1].revents != 0) return SocketWait::kWoken;
    if ((fds[0].revents & events) != 0) return SocketWait::kReady;
    if ((fds[0].revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) return SocketWait::kHangup;
    if (ready == 0 && std::chrono::steady_clock::now() >= deadline) return SocketWait::kTimeout;
  }
}

int ConnectTcp(const std::string& name, const std::string& host, uint16_t port, uint32_t timeout_ms,
               SerialStatus* error, ResolveFunction resolve) {
  const SteadyTime deadline = DeadlineIn(timeout_ms);
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_ADDRCONFIG;
  addrinfo* found = nullptr;
  const std::string service = std::to_string(port);
  const int resolved = resolve(host.c_str(), service.c_str(), &hints, &found);
  if (resolved != 0) {
    const int code = resolved == EAI_SYSTEM ? errno : EHOSTUNREACH;
    *error = {code, fmt::format("{}: host not found: {}", name, host)};
    return -1;
  }
  const std::unique_ptr<addrinfo, decltype(&::freeaddrinfo)> addresses(found, ::freeaddrinfo);
  int last_error = EHOSTUNREACH;
  for (const addrinfo* address = found; address != nullptr; address = address->ai_next) {
    const int fd = ::socket(address->ai_family, address->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC,
                            address->ai_protocol);
    if (fd < 0) {
      last_error = errno;
      continue;
    }
    last_error = ConnectOne(fd, *address, deadline);
    if (last_error == 0) {
      const int on = 1;
      ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
      return fd;
    }
    ::close(fd);
    if (last_error == ETIMEDOUT) break;
  }
  *error = ConnectFailure(name, host, port, timeout_ms, last_error);
  return -1;
}

int ListenTcp(const std::string& address, uint16_t port, SerialStatus* error) {
  sockaddr_storage storage{};
  socklen_t size = 0;
  int family = AF_INET;
  auto* v4 = reinterpret_cast<sockaddr_in*>(&storage);
  auto* v6 = reinterpret_cast<sockaddr_in6*>(&storage);
  if (::inet_pton(AF_INET, address.c_str(), &v4->sin_addr) == 1) {
    v4->sin_family = AF_INET;
    v4->sin_port = htons(port);
    size = sizeof *v4;
  } else if (::inet_pton(AF_INET6, address.c_str(), &v6->sin6_addr) == 1) {
    family = AF_INET6;
    v6->sin6_family = AF_INET6;
    v6->sin6_port = htons(port);
    size = sizeof *v6;
  } else {
    *error = {EINVAL, fmt::format("{}: not a numeric address to listen on", address)};
    return -1;
  }
  const int fd = ::socket(family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    *error = {errno, fmt::format("{}: cannot create a socket: {}", address, std::strerror(errno))};
    return -1;
  }
  const int on = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  if (::bind(fd, reinterpret_cast<const sockaddr*>(&storage), size) != 0 || ::listen(fd, 4) != 0) {
    const int failure = errno;
    ::close(fd);
    *error = {failure,
              fmt::format("{} port {}: cannot listen: {}", address, port, std::strerror(failure))};
    return -1;
  }
  return fd;
}

uint16_t LocalPort(int fd) {
  sockaddr_storage storage{};
  socklen_t size = sizeof storage;
  if (::getsockname(fd, reinterpret_cast<sockaddr*>(&storage), &size) != 0) return 0;
  if (storage.ss_family == AF_INET) {
    return ntohs(reinterpret_cast<const sockaddr_in*>(&storage)->sin_port);
  }
  if (storage.ss_family == AF_INET6) {
    return ntohs(reinterpret_cast<const sockaddr_in6*>(&storage)->sin6_port);
  }
  return 0;
}

}  // namespace tarvo::platform
