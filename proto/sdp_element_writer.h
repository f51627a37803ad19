#pragma once
// Writes service record attributes as the module stores them: the attribute identifier (16 bits,
// low byte first, no element header), then one data element whose header byte follows the SDP data
// element format, but whose multi-byte integers and 16-bit UUIDs are written low byte first.

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace tarvo::proto {

/// Element header bytes in use.
namespace sdp_element {
inline constexpr uint8_t kUint8 = 0x08;
inline constexpr uint8_t kUint16 = 0x09;
inline constexpr uint8_t kUint32 = 0x0A;
inline constexpr uint8_t kUuid16 = 0x19;
inline constexpr uint8_t kText8 = 0x25;
inline constexpr uint8_t kBoolean = 0x28;
inline constexpr uint8_t kSequence8 = 0x35;
}  // namespace sdp_element

class SdpElementWriter {
 public:
  explicit SdpElementWriter(std::vector<uint8_t>& out) : out_(out) {}

  SdpElementWriter& AttributeId(uint16_t id);
  SdpElementWriter& Uint8(uint8_t value);
  SdpElementWriter& Uint16(uint16_t value);
  SdpElementWriter& Uint32(uint32_t value);
  SdpElementWriter& Uuid16(uint16_t uuid);
  SdpElementWriter& Boolean(bool value);
  /// A text element whose length byte counts the text and a terminating zero byte, which is
  /// written too. The caller keeps the text below 255 bytes.
  SdpElementWriter& TextWithZero(std::string_view text);

  /// Opens a sequence; its length byte is filled in by EndSequence. Sequences nest; an
  /// EndSequence without an open sequence changes nothing.
  SdpElementWriter& BeginSequence();
  SdpElementWriter& EndSequence();

 private:
  std::vector<uint8_t>& out_;
  std::vector<std::size_t> open_;  // offsets of the length bytes of open sequences
};

}  // namespace tarvo::proto
