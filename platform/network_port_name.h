#pragma once
// Network serial port names: "rfc2217://HOST:PORT" (an IPv6 address in brackets,
// "rfc2217://[::1]:7001"). Accepted wherever a device path is, and as a value in the ports file.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/serial_status.h"

namespace tarvo::platform {

inline constexpr std::string_view kRfc2217Scheme = "rfc2217://";

struct NetworkPortName {
  std::string host;  // without brackets
  uint16_t port = 0;
};

/// The name starts with "rfc2217://" (any case): it names a network port, well formed or not.
bool IsNetworkPortName(std::string_view name);

/// HOST and PORT of a network port name; nullopt (and *error set, naming what is wrong) when the
/// name is not "rfc2217://HOST:PORT" with PORT from 1 to 65535.
std::optional<NetworkPortName> ParseNetworkPortName(std::string_view name,
                                                    SerialStatus* error = nullptr);

/// "rfc2217://HOST:PORT", with brackets around an IPv6 address.
std::string FormatNetworkPortName(const std::string& host, uint16_t port);

}  // namespace tarvo::platform
