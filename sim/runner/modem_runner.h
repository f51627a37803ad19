#pragma once
// ModemRunner: velda-sim --modem: the Modem on a pty pair, serial device or network port of its
// own, with the stdin commands "hangup", "state" and "quit".

#include <atomic>

#include "platform/serial_line.h"
#include "sim/runner/sim_options.h"

namespace tarvo::sim {

/// Runs until quit, end of stdin with --exit-on-eof, a failing device, or `stop`.
int RunModem(const SimOptions& options, platform::SerialLine& device,
             const std::atomic<bool>& stop);

}  // namespace tarvo::sim
