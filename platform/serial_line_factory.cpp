#include "platform/serial_line_factory.h"

#include <optional>
#include <string>

#include "platform/com_ports.h"
#include "platform/network_port_name.h"
#include "platform/serial_device.h"

namespace tarvo::platform {

std::unique_ptr<SerialLine> OpenSerialLine(std::string_view name, SerialStatus* error,
                                           const OpenLineOptions& options) {
  SerialStatus status;
  const std::optional<std::string> resolved = ResolvePortName(name, &status);
  if (resolved && IsNetworkPortName(*resolved)) {
    auto line = std::make_unique<Rfc2217Line>();
    status = line->Open(*resolved, options.network);
    if (status) return line;
  } else if (resolved) {
    auto device =
        std::make_unique<SerialDevice>(options.sys != nullptr ? *options.sys : RealSysCalls());
    status = device->Open(*resolved);
    if (status) return device;
  }
  if (error != nullptr) *error = std::move(status);
  return nullptr;
}

}  // namespace tarvo::platform
