#include "smart/module/sdap_replies.h"

#include "smart/module/received_packet.h"

namespace tarvo::smart {

namespace {
constexpr uint16_t kSwappedHandleFirmware = 106;
}  // namespace

std::optional<std::array<uint8_t, 4>> ServiceRecordHandle(const ReceivedPacket& packet,
                                                          uint16_t firmware_version) {
  if (packet.length < 6) return std::nullopt;
  const auto& p = packet.payload;
  if (firmware_version == kSwappedHandleFirmware) return std::array{p[3], p[2], p[5], p[4]};
  return std::array{p[2], p[3], p[4], p[5]};
}

std::optional<uint8_t> RfcommChannel(const ReceivedPacket& packet) {
  if (packet.length < 3) return std::nullopt;
  const std::size_t value_length = packet.payload[1] + 256u * packet.payload[2];
  if (value_length == 0) return std::nullopt;
  return packet.P(2 + value_length);
}

}  // namespace tarvo::smart
