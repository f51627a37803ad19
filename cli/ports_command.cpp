#include <cstdio>
#include <filesystem>

#include "cli/commands.h"
#include "cli/exit_codes.h"
#include "platform/com_ports.h"
#include "platform/network_port_name.h"

namespace tarvo::cli {

void AddPortsCommand(CLI::App& app, int& result) {
  CLI::App* command = app.add_subcommand(
      "ports", "List COM1 to COM20 with the device each maps to and whether it exists");
  command->callback([&result] {
    std::printf("ports file: %s\n", platform::PortsFilePath().c_str());
    for (unsigned n = 1; n <= 20; ++n) {
      const auto device = platform::ComPortDevice(n);
      std::error_code error;
      const bool exists = device && std::filesystem::exists(*device, error);
      // A network port is only found out by connecting, which a listing should not do.
      const char* state = device && platform::IsNetworkPortName(*device) ? "network"
                          : exists                                       ? "present"
                                                                         : "missing";
      std::printf("COM%-3u %-24s %s\n", n, device ? device->c_str() : "-", state);
    }
    result = kExitOk;
  });
}

}  // namespace tarvo::cli
