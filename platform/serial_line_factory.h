#pragma once
// OpenSerialLine: opens whatever a port name names, so a program switches between a local device
// and a network serial port with one call: a COM name (mapped through the ports file, whose value
// may itself be a network name), "rfc2217://HOST:PORT", or a device path.

#include <memory>
#include <string_view>

#include "platform/rfc2217_line.h"
#include "platform/serial_line.h"
#include "platform/serial_status.h"
#include "platform/sys_calls.h"

namespace tarvo::platform {

struct OpenLineOptions {
  Rfc2217Options network;   // for network ports
  SysCalls* sys = nullptr;  // for devices; nullptr: the real system calls
};

/// The open line, or nullptr with *error set (the message names the port and the reason).
std::unique_ptr<SerialLine> OpenSerialLine(std::string_view name, SerialStatus* error,
                                           const OpenLineOptions& options = {});

}  // namespace tarvo::platform
