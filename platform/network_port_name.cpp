#include "platform/network_port_name.h"

#include <cerrno>

#include <fmt/format.h>

namespace tarvo::platform {
namespace {

char Lower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
}

std::optional<uint16_t> ParsePort(std::string_view text) {
  if (text.empty() || text.size() > 5) return std::nullopt;
  uint32_t port = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    port = port * 10 + static_cast<uint32_t>(c - '0');
  }
  if (port == 0 || port > 65535) return std::nullopt;
  return static_cast<uint16_t>(port);
}

bool HostCharacter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '.' || c == '_' || c == ':' || c == '%';
}

}  // namespace

bool IsNetworkPortName(std::string_view name) {
  if (name.size() < kRfc2217Scheme.size()) return false;
  for (std::size_t i = 0; i < kRfc2217Scheme.size(); ++i) {
    if (Lower(name[i]) != kRfc2217Scheme[i]) return false;
  }
  return true;
}

std::optional<NetworkPortName> ParseNetworkPortName(std::string_view name, SerialStatus* error) {
  const auto fail = [&]() -> std::optional<NetworkPortName> {
    if (error != nullptr) {
      *error = {EINVAL, fmt::format("{}: not a network port name; write rfc2217://HOST:PORT, for "
                                    "example rfc2217://rack1:7001",
                                    name)};
    }
    return std::nullopt;
  };
  if (!IsNetworkPortName(name)) return fail();
  std::string_view rest = name.substr(kRfc2217Scheme.size());
  std::string_view host;
  if (!rest.empty() && rest.front() == '[') {
    const std::size_t close = rest.find(']');
    if (close == std::string_view::npos || close + 1 >= rest.size() || rest[close + 1] != ':') {
      return fail();
    }
    host = rest.substr(1, close - 1);
    rest.remove_prefix(close + 2);
  } else {
    const std::size_t colon = rest.rfind(':');
    if (colon == std::string_view::npos) return fail();
    host = rest.substr(0, colon);
    if (host.find(':') != std::string_view::npos) return fail();  // IPv6 needs brackets
    rest.remove_prefix(colon + 1);
  }
  const std::optional<uint16_t> port = ParsePort(rest);
  if (host.empty() || !port) return fail();
  for (const char c : host) {
    if (!HostCharacter(c)) return fail();
  }
  return NetworkPortName{std::string(host), *port};
}

std::string FormatNetworkPortName(const std::string& host, uint16_t port) {
  return host.find(':') != std::string::npos ? fmt::format("{}[{}]:{}", kRfc2217Scheme, host, port)
                                             : fmt::format("{}{}:{}", kRfc2217Scheme, host, port);
}

}  // namespace tarvo::platform
