#pragma once
// The panel's four service records, stored on local ports 1 to 4 in this order (record numbers 0
// to 3 for ENABLE_SDP_RECORD): serial port "COM1", "Dial-up Networking", "Voice Gateway" (headset
// audio gateway) and "Headset".

#include <cstdint>
#include <span>

namespace tarvo::smart {

/// The record of service `k` (1 to 4), byte for byte as STORE_SDP_RECORD carries it; empty for any
/// other number.
std::span<const uint8_t> ServiceRecord(int k);

}  // namespace tarvo::smart
