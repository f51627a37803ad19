#pragma once
// The lines velda-sim prints for what passes the UART, one per event:
//   RX Request GAP_INQUIRY 0A 20 00
//   TX Confirm GAP_INQUIRY 00 03
//   TX Indicator SPP_INCOMING_DATA 01 02 00 41 42 (fault: end byte corrupted)
//   RX raw 12 bytes / TX raw 12 bytes          transparent data
//   RX dropped 5 bytes (header checksum wrong)  bytes that made no frame
//   RX break / TX break
//   -- a note about a module or remote event

#include <cstddef>
#include <string>

#include "sim/model/module_io.h"

namespace tarvo::sim {

/// At most `max_payload` payload bytes are shown, then " ...".
std::string FormatTrace(const TraceEvent& event, std::size_t max_payload = 48);

}  // namespace tarvo::sim
