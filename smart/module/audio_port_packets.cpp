#include "smart/module/audio_port_packets.h"

#include "proto/opcodes.h"

namespace tarvo::smart {

using proto::Opcode;

int PortByteOf(const ReceivedPacket& packet) {
  switch (static_cast<Opcode>(packet.opcode)) {
    case Opcode::SPP_INCOMING_DATA: return 0;
    case Opcode::SPP_ESTABLISH_LINK:
    case Opcode::SPP_RELEASE_LINK:
    case Opcode::SPP_LINK_RELEASED:
    case Opcode::SPP_SEND_DATA: return 1;
    case Opcode::SPP_INCOMMING_LINK_ESTABLISHED: return 6;
    case Opcode::SPP_LINK_ESTABLISHED: return 7;
    default: return -1;
  }
}

bool ConcernsPort(const ReceivedPacket& packet, uint8_t port) {
  const int at = PortByteOf(packet);
  if (at < 0) return true;
  const auto named = packet.P(static_cast<std::size_t>(at));
  return named ? *named == port : packet.IsConfirm();
}

}  // namespace tarvo::smart
