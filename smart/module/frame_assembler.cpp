#include "smart/module/frame_assembler.h"

#include <algorithm>
#include <array>

#include "proto/frame.h"

namespace tarvo::smart {

std::size_t AssembleFrame(CSerialPort& port, ReceivedPacket& packet, uint32_t& position,
                          std::size_t n) {
  if (position == 0) {
    packet.hunt = 0;
    while (n > 0) {
      if (port.Read(&packet.hunt, 1) != 1) return 0;
      --n;
      if (packet.hunt == proto::kStartByte) break;
    }
    position = packet.hunt == proto::kStartByte ? 1 : 0;
  }
  if (position == 1 && n > 4) {
    std::array<uint8_t, 5> header{};
    const std::size_t got = port.Read(header.data(), header.size());
    n -= got;
    if (got != header.size()) {
      position = 0;
      return 0;
    }
    packet.type = header[0];
    packet.opcode = header[1];
    packet.length = static_cast<uint16_t>(header[2] | (header[3] << 8));
    packet.checksum = header[4];
    const bool valid = packet.checksum == proto::FrameChecksum(header[0], header[1], packet.length);
    position = valid && packet.length <= ReceivedPacket::kMaxLength ? 6 : 0;
  }
  const uint32_t end = uint32_t{packet.length} + 7;
  if (position > 5 && position < end) {
    const std::size_t want = std::min<std::size_t>(n, end - position);
    const std::size_t got = port.Read(packet.payload.data() + (position - 6), want);
    position += static_cast<uint32_t>(got);
    n -= got;
    if (got != want) return 0;
  }
  if (position > 5 && position == end) {
    packet.etx = packet.payload[packet.length];
    if (packet.etx == proto::kEndByte) packet.complete = true;
    position = 0;
  }
  return n;
}

}  // namespace tarvo::smart
