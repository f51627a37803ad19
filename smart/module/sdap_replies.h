#pragma once
// What the audio machines take from the module's SDAP confirms when they look up the remote
// device's audio service: the record handle, then the RFCOMM channel of its protocol list.

#include <array>
#include <cstdint>
#include <optional>

namespace tarvo::smart {

struct ReceivedPacket;

/// The attribute the machines ask for: the protocol descriptor list, ending in the RFCOMM channel.
inline constexpr uint16_t kProtocolListAttribute = 0x0004;

/// The first record handle of an SDAP_SERVICE_REQUEST confirm, p[2..5]; firmware 106 reports
/// each 16-bit half the other way round. Nullopt when the confirm is too short to hold it.
std::optional<std::array<uint8_t, 4>> ServiceRecordHandle(const ReceivedPacket& packet,
                                                          uint16_t firmware_version);

/// The RFCOMM channel of an SDAP_ATTRIBUTE_REQUEST confirm: the last byte of the attribute value,
/// p[2 + L] with L = p[1] + 256 x p[2]. Nullopt for an empty value or a confirm that ends before
/// it.
std::optional<uint8_t> RfcommChannel(const ReceivedPacket& packet);

}  // namespace tarvo::smart
