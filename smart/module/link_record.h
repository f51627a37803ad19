#pragma once
// One link record per local port 1 to 6: the remote end of the link, its SCO parameter byte, and
// the AT text received on it (ports 3 and 4 carry the audio profiles' AT commands).

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "proto/bd_address.h"

namespace tarvo::smart {

/// Received AT text waiting for the AT layer. Data arriving while it is full is dropped.
struct AtReceiveBuffer {
  static constexpr std::size_t kSize = 1000;
  std::array<uint8_t, kSize> data{};
  uint16_t count = 0;

  /// Appends what fits; returns how many bytes were taken.
  std::size_t Append(std::span<const uint8_t> bytes);
};

struct LinkRecord {
  proto::BdAddress address{};
  uint8_t remote_port = 0;
  uint8_t sco_parameter = 0;
  AtReceiveBuffer at;
};

inline constexpr std::size_t kLinkRecords = 6;

}  // namespace tarvo::smart
