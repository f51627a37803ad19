#pragma once
// The STORE_SDP_RECORD request (type 0x52, opcode 0x31) as one whole frame:
//   02 52 31 | length (2) | checksum | local port | auth flags | encryption flags | R (2) | record
//   | 03
// The builder leaves length and checksum 0: the packet editor fills them in ("Calc checksum and
// length") when the frame is loaded into it. The record starts with the attributes every profile
// has (handle, class list, protocol list, browse group, language base, profile descriptor, service
// name), followed by the profile's own.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "vezazodir/sdp/sdp_profiles.h"

namespace tarvo::vezazodir {

inline constexpr int kMinLocalPort = 1;
inline constexpr int kMaxLocalPort = 30;
inline constexpr std::size_t kMaxSdpOptions = 8;
/// Offsets in the frame.
inline constexpr std::size_t kSdpLocalPortOffset = 6;
inline constexpr std::size_t kSdpAuthenticationOffset = 7;
inline constexpr std::size_t kSdpEncryptionOffset = 8;
inline constexpr std::size_t kSdpRecordLengthOffset = 9;
inline constexpr std::size_t kSdpRecordOffset = 11;

inline constexpr std::string_view kInvalidLocalPortText =
    "Invalid Local Port Number. The valid range is 1-30.";

/// What one record is built from: the page's values.
struct SdpRecordSettings {
  SdpProfile profile = SdpProfile::kSerialPort;
  uint8_t local_port = 1;
  uint8_t authentication = 0;                  // 0x02 incoming, 0x20 outgoing
  uint8_t encryption = 0;                      // 0x04 incoming, 0x40 outgoing
  std::string service_name;                    // one byte per character
  bool radio_first = true;                     // pages with a radio choice
  std::array<bool, kMaxSdpOptions> options{};  // the page's boxes, in the page's order
};

/// The whole frame, length and checksum left 0. The caller has checked the port and the name's
/// length (MaxServiceNameLength).
std::vector<uint8_t> BuildStoreSdpRecord(const SdpRecordSettings& settings);

/// The longest service name that fits both its text element (255 bytes with the zero byte) and a
/// frame of 340 bytes with the rest of this record.
std::size_t MaxServiceNameLength(const SdpRecordSettings& settings);

/// The port box's text as a decimal integer; text that is not a number counts as 0.
int ParseLocalPort(std::string_view text);

/// The refusal of a service name longer than MaxServiceNameLength.
std::string ServiceNameTooLongText(std::size_t length, std::size_t max_length);

}  // namespace tarvo::vezazodir
