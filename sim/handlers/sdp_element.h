#pragma once
// The module's service record format: attributes as a 16-bit identifier and one data element each,
// with every multi-byte number and 16-bit UUID least significant byte first. Used to check the
// records the host stores, to build records for the profile store requests, and to answer SDAP
// attribute requests about remote services.

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "sim/remotes/remote_device.h"

namespace tarvo::sim {

/// True when `bytes` is a sequence of attributes, each a 16-bit identifier and exactly one well
/// formed data element, with nothing left over.
bool IsValidAttributeList(std::span<const uint8_t> bytes);

/// A whole record as STORE_SDP_RECORD carries it (port, two flag bytes, length, attributes) for a
/// service of class `uuid` on `port` named `name`.
std::vector<uint8_t> BuildServiceRecord(uint8_t port, uint16_t uuid, std::string_view name);

/// The value (one data element) of attribute `id` of a remote service; nullopt when the service
/// has no such attribute. Known: 0x0000, 0x0001, 0x0004, 0x0005, 0x0009, 0x0100.
std::optional<std::vector<uint8_t>> RemoteAttribute(const RemoteService& service, uint32_t handle,
                                                    uint16_t id);

}  // namespace tarvo::sim
