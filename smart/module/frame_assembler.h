#pragma once
// AssembleFrame: cuts the module port's bytes into the received packet, over as many polls as the
// bytes take to arrive. Reads never pass the `n` bytes known to be queued.

#include <cstddef>
#include <cstdint>

#include "smart/module/received_packet.h"
#include "smart/serial/serial_port.h"

namespace tarvo::smart {

/// Takes bytes from `port` (at most `n`) into `packet`, with `position` as the assembly state:
/// 0 hunting for STX, 1 STX seen, 6 + k header valid and k payload bytes stored. Sets
/// packet.complete when a packet ends in 0x03. A header announcing more payload than the packet
/// area holds is dropped and the hunt resumes. Returns how many of the `n` bytes are left.
std::size_t AssembleFrame(CSerialPort& port, ReceivedPacket& packet, uint32_t& position,
                          std::size_t n);

}  // namespace tarvo::smart
