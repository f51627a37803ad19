#pragma once
// The one place where a failed serial device operation becomes a message for the user. Every
// message starts with the device and says the reason in plain words, with the fix where
// there is one.

#include <cstdint>
#include <string>

#include "platform/serial_status.h"

namespace tarvo::platform {

/// A status for `error` (an errno value) on `device`. `holder` describes who holds a busy device
/// ("minicom (pid 1234)"); empty when unknown or not relevant.
SerialStatus SerialError(const std::string& device, int error, const std::string& holder = {});

/// The line runs close enough to the requested speed: within 2 %, what two UARTs tolerate between
/// them.
bool SpeedTaken(uint32_t requested, uint32_t actual);

/// The driver runs the line at `actual` instead of the `requested` speed (error ERANGE).
SerialStatus SpeedNotTaken(const std::string& device, uint32_t requested, uint32_t actual);

}  // namespace tarvo::platform
