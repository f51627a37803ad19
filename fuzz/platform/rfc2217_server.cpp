// Any bytes a client sends to the server core of a network serial port (velda-sim --rfc2217 takes
// them from whoever connects): negotiations, COM port commands and data in any mix, over a real
// loopback connection. The server must keep running and hand on exactly the data part, in order.
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <span>
#include <vector>

#include "platform/rfc2217_server.h"
#include "platform/telnet_parser.h"

using namespace tarvo::platform;

namespace {

class DataPort final : public Rfc2217Port {
 public:
  void OnClientData(std::span<const uint8_t> bytes) override {
    std::lock_guard guard(mutex_);
    data_.insert(data_.end(), bytes.begin(), bytes.end());
  }
  std::vector<uint8_t> Take() {
    std::lock_guard guard(mutex_);
    std::vector<uint8_t> taken;
    taken.swap(data_);
    return taken;
  }

 private:
  std::mutex mutex_;
  std::vector<uint8_t> data_;
};

class DataOnly final : public TelnetSink {
 public:
  void OnData(std::span<const uint8_t> bytes) override {
    data.insert(data.end(), bytes.begin(), bytes.end());
  }
  void OnNegotiation(uint8_t, uint8_t) override {}
  void OnSubnegotiation(uint8_t, std::span<const uint8_t>) override {}
  std::vector<uint8_t> data;
};

struct Served {
  Served() : server(port) {
    if (!server.Start()) std::abort();
  }
  DataPort port;
  Rfc2217Server server;
};

Served& TheServer() {
  static Served served;  // one server for the whole run, as velda-sim keeps one
  return served;
}

// libFuzzer's timers interrupt system calls now and then; each call below carries on after one.
bool Connected(int fd, const sockaddr_in& address) {
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) return true;
  if (errno != EINTR) return false;
  // An interrupted connect goes on by itself; wait for it to finish.
  pollfd wait{fd, POLLOUT, 0};
  while (::poll(&wait, 1, -1) < 0) {
    if (errno != EINTR) return false;
  }
  int error = 0;
  socklen_t size = sizeof error;
  return ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) == 0 && error == 0;
}

int Connect(uint16_t port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (fd < 0 || !Connected(fd, address)) {
    std::perror("connect to the server");
    std::abort();
  }
  // Closed with a reset once done, so thousands of runs a second leave no TIME_WAIT behind.
  const linger reset{1, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
  return fd;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Served& served = TheServer();
  const int fd = Connect(served.server.port());
  for (std::size_t sent = 0; sent < size;) {
    const ssize_t n = ::send(fd, data + sent, size - sent, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      std::perror("send to the server");
      std::abort();
    }
    sent += static_cast<std::size_t>(n);
  }
  // The server closes its end once it has taken everything; reading its answers up to then also
  // keeps our close from discarding anything unread.
  ::shutdown(fd, SHUT_WR);
  uint8_t answers[4096];
  for (;;) {
    const ssize_t n = ::recv(fd, answers, sizeof answers, 0);
    if (n == 0 || (n < 0 && errno != EINTR)) break;
  }
  ::close(fd);

  TelnetParser parser;
  DataOnly expected;
  parser.Feed(std::span(data, size), expected);
  if (served.port.Take() != expected.data) {
    std::fputs("the server handed on other data than the client sent\n", stderr);
    std::abort();
  }
  return 0;
}
