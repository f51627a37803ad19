#pragma once
// Which packets belong to one local port's link. The module names the port in most link packets;
// a machine that waits on port 3 or 4 must not be moved by the answer to another port's request
// (the SPP link on port 1 and the dial-up bridge on port 2 run at the same time). A confirm too
// short to name its port is taken as the waiting machine's; an event must name it.

#include <cstdint>

#include "smart/module/received_packet.h"

namespace tarvo::smart {

/// The byte of `packet` that names the local port, or -1 when its opcode names none.
int PortByteOf(const ReceivedPacket& packet);

/// Whether the packet may belong to the link on `port` (always, for packets of no port).
bool ConcernsPort(const ReceivedPacket& packet, uint8_t port);

}  // namespace tarvo::smart
