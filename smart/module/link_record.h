#pragma once
// One link record per local port 1 to 6: the remote end of the link, its SCO parameter byte, and
// the AT text received on it (ports 3 and 4 carry the audio profiles' AT commands).

#include <array>
#include <cstddef>
#include <cstdint>

#include "proto/bd_address.h"
#include "smart/module/at_line_parser.h"

namespace tarvo::smart {

struct LinkRecord {
  proto::BdAddress address{};
  uint8_t remote_port = 0;
  uint8_t sco_parameter = 0;
  /// The remote audio service's record handle, found by the audio machines' service search.
  std::array<uint8_t, 4> service_handle{};
  /// Received AT text waiting for the AT layer; AppendAtData never stores past its end.
  AtReceiveBuffer at;
};

inline constexpr std::size_t kLinkRecords = 6;

}  // namespace tarvo::smart
