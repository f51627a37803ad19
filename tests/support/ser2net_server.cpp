#include "tests/support/ser2net_server.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

namespace tarvo::testing {
namespace {

sockaddr_in Loopback(uint16_t port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return address;
}

// A port the kernel just handed out and nobody holds; ser2net binds it a moment later.
uint16_t FreePort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address = Loopback(0);
  socklen_t size = sizeof address;
  uint16_t port = 0;
  if (fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) == 0) {
    port = ntohs(address.sin_port);
  }
  if (fd >= 0) ::close(fd);
  return port;
}

bool Accepts(uint16_t port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  const sockaddr_in address = Loopback(port);
  const bool connected =
      ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  ::close(fd);
  return connected;
}

}  // namespace

bool Ser2netServer::Installed() {
  return ::access(kBinary, X_OK) == 0;
}

Ser2netServer::Ser2netServer(const std::string& device) {
  char pattern[] = "/tmp/tarvo-ser2net-XXXXXX";
  if (::mkdtemp(pattern) == nullptr) return;
  folder_ = pattern;
  port_ = FreePort();
  url_ = "rfc2217://127.0.0.1:" + std::to_string(port_);
  const std::string config = folder_ + "/ser2net.yaml";
  // kickolduser: a test that reconnects takes the port over instead of waiting for the old
  // connection to time out.
  std::ofstream(config) << "%YAML 1.1\n---\n"
                        << "connection: &tarvo\n"
                        << "  accepter: telnet(rfc2217),tcp,127.0.0.1," << port_ << "\n"
                        << "  connector: serialdev," << device << ",115200n81,local\n"
                        << "  options:\n"
                        << "    kickolduser: true\n";
  program_ = std::make_unique<BackgroundProgram>(
      std::vector<std::string>{kBinary, "-n", "-u", "-c", config}, folder_ + "/ser2net.log");
}

Ser2netServer::~Ser2netServer() {
  if (program_) program_->Stop();
  if (!folder_.empty()) {
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }
}

bool Ser2netServer::WaitListening(uint32_t timeout_ms) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  while (started() && Running()) {
    if (Accepts(port_)) return true;
    if (std::chrono::steady_clock::now() >= end) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

}  // namespace tarvo::testing
