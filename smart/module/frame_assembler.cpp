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
  // The header is taken as far as it has arrived: a start byte followed by fewer than five bytes
  // must not leave them queued, or the poll would wait on them for ever.
  if (position >= 1 && position <= 5 && n > 0) {
    std::array<uint8_t, 5> header{};
    const std::size_t want = std::min<std::size_t>(n, 6 - position);
    const std::size_t got = port.Read(header.data(), want);
    n -= got;
    for (std::size_t i = 0; i < got; ++i, ++position) {
      switch (position) {
        case 1: packet.type = header[i]; break;
        case 2: packet.opcode = header[i]; break;
        case 3: packet.length = header[i]; break;
        case 4: packet.length = static_cast<uint16_t>(packet.length | (header[i] << 8)); break;
        default: packet.checksum = header[i]; break;
      }
    }
    if (got != want) {
      position = 0;
      return 0;
    }
    if (position == 6) {
      const bool valid =
          packet.checksum == proto::FrameChecksum(packet.type, packet.opcode, packet.length);
      position = valid && packet.length <= ReceivedPacket::kMaxLength ? 6 : 0;
    }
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
