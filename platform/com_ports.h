#pragma once
// COM port names. The programs show and accept the names "COM1".."COM255" (and any device path);
// one rule, shared by tarvo, the control panel, the workbench and the simulator, maps a number to a
// device:
//
//   1. the file PortsFilePath(), section [Ports], a line such as "COM3=/dev/ttyUSB0" (names are
//      case-insensitive, so "com3=" works too);
//   2. otherwise /dev/ttyS<n-1>: COM1 is /dev/ttyS0, as other Windows compatibility layers do.
//
// COM0 and numbers above 255 name no port. A value in the ports file may name a network port
// ("COM9=rfc2217://rack1:7001"); it comes back as it stands, and OpenSerialLine opens it.

#include <optional>
#include <string>
#include <string_view>

#include "platform/serial_status.h"

namespace tarvo::platform {

inline constexpr unsigned kMaxComPort = 255;

/// $TARVO_PORTS_FILE when set and not empty; else $XDG_CONFIG_HOME/tarvo/ports.ini (when that is
/// an absolute path); else ~/.config/tarvo/ports.ini.
std::string PortsFilePath();

/// The number in "COM3", "com3" or the Windows device name "\\.\COM3"; nullopt for anything else.
/// Numbers too large for `unsigned` come back as UINT_MAX, so they are refused like COM256.
std::optional<unsigned> ParseComName(std::string_view name);

/// The device of COM `number`; nullopt (and *error set) for COM0 and numbers above 255.
std::optional<std::string> ComPortDevice(unsigned number, SerialStatus* error = nullptr);

/// A COM name as ComPortDevice maps it; anything else is taken as a device path or a network port
/// name and returned as it is. nullopt (and *error set) for an empty name or a COM number that
/// names no port.
std::optional<std::string> ResolvePortName(std::string_view name_or_path,
                                           SerialStatus* error = nullptr);

/// Points COM `number` at `device` in the ports file, creating the file and its folder when
/// needed. Every other line, comments included, stays as it was.
SerialStatus RegisterComPort(unsigned number, const std::string& device);

/// Removes the line of COM `number` from the ports file; nothing to do is success.
SerialStatus UnregisterComPort(unsigned number);

}  // namespace tarvo::platform
