#include "vezazodir/sdp/store_sdp_record.h"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>

#include "proto/frame.h"
#include "proto/opcodes.h"
#include "proto/sdp_element_writer.h"

namespace tarvo::vezazodir {
namespace {

using proto::SdpElementWriter;

constexpr uint16_t kUuidL2cap = 0x0100;
constexpr uint16_t kUuidRfcomm = 0x0003;
constexpr uint16_t kUuidObex = 0x0008;
constexpr uint16_t kUuidPublicBrowseGroup = 0x1002;
constexpr std::size_t kMaxTextElement = 255;  // the length byte counts the name and its zero

void WriteProtocolList(SdpElementWriter& w, uint8_t local_port, bool obex) {
  w.AttributeId(0x0004).BeginSequence();
  w.BeginSequence().Uuid16(kUuidL2cap).EndSequence();
  w.BeginSequence().Uuid16(kUuidRfcomm).Uint8(local_port).EndSequence();
  if (obex) w.BeginSequence().Uuid16(kUuidObex).EndSequence();
  w.EndSequence();
}

void WriteProfileAttributes(SdpElementWriter& w, const SdpProfileInfo& info,
                            const SdpRecordSettings& settings) {
  if (info.radio != nullptr) {
    w.AttributeId(info.radio->attribute).Uint8(settings.radio_first ? 1 : 0);
  }
  const auto ticked = [&](std::size_t i) { return settings.options[i]; };
  switch (info.encoding) {
    case SdpOptionEncoding::kNone: break;
    case SdpOptionEncoding::kBooleanEach:
      for (std::size_t i = 0; i < info.options.size(); ++i) {
        w.AttributeId(info.options[i].value).Boolean(ticked(i));
      }
      break;
    case SdpOptionEncoding::kFeatureBits: {
      uint16_t bits = 0;
      for (std::size_t i = 0; i < info.options.size(); ++i) {
        if (ticked(i)) bits |= info.options[i].value;
      }
      w.AttributeId(info.options_attribute).Uint16(bits);
      break;
    }
    case SdpOptionEncoding::kCodeSequence:
    case SdpOptionEncoding::kCodeSequenceAlways: {
      std::size_t count = 0;
      for (std::size_t i = 0; i < info.options.size(); ++i) count += ticked(i);
      if (count == 0 && info.encoding == SdpOptionEncoding::kCodeSequence) break;
      w.AttributeId(info.options_attribute).BeginSequence();
      for (std::size_t i = 0; i < info.options.size(); ++i) {
        if (ticked(i)) w.Uint8(static_cast<uint8_t>(info.options[i].value));
      }
      w.EndSequence();
      break;
    }
  }
}

}  // namespace

std::vector<uint8_t> BuildStoreSdpRecord(const SdpRecordSettings& settings) {
  const SdpProfileInfo& info = ProfileInfo(settings.profile);
  // Length and checksum stay 0 here: the packet editor fills them in.
  std::vector<uint8_t> frame = {proto::kStartByte,
                                static_cast<uint8_t>(proto::PacketType::kRequest),
                                +proto::Opcode::STORE_SDP_RECORD,
                                0,
                                0,
                                0,
                                settings.local_port,
                                settings.authentication,
                                settings.encryption,
                                0,
                                0};
  SdpElementWriter w(frame);
  w.AttributeId(0x0000).Uint32(0);  // the module assigns the handle
  w.AttributeId(0x0001).BeginSequence();
  for (uint8_t i = 0; i < info.class_count; ++i) w.Uuid16(info.classes[i]);
  w.EndSequence();
  WriteProtocolList(w, settings.local_port, info.obex);
  w.AttributeId(0x0005).BeginSequence().Uuid16(kUuidPublicBrowseGroup).EndSequence();
  w.AttributeId(0x0006).BeginSequence().Uint16(0x656E).Uint16(0x006A).Uint16(0x0100).EndSequence();
  w.AttributeId(0x0009).BeginSequence();
  w.BeginSequence().Uuid16(info.profile_uuid).Uint16(info.profile_version).EndSequence();
  w.EndSequence();
  w.AttributeId(0x0100).TextWithZero(settings.service_name);
  WriteProfileAttributes(w, info, settings);

  const std::size_t record_length = frame.size() - kSdpRecordOffset;
  frame[kSdpRecordLengthOffset] = static_cast<uint8_t>(record_length & 0xFF);
  frame[kSdpRecordLengthOffset + 1] = static_cast<uint8_t>(record_length >> 8);
  frame.push_back(proto::kEndByte);
  return frame;
}

std::size_t MaxServiceNameLength(const SdpRecordSettings& settings) {
  SdpRecordSettings unnamed = settings;
  unnamed.service_name.clear();
  const std::size_t frame_without_name = BuildStoreSdpRecord(unnamed).size();
  const std::size_t frame_room =
      proto::kMaxFrameSize > frame_without_name ? proto::kMaxFrameSize - frame_without_name : 0;
  return std::min(kMaxTextElement - 1, frame_room);
}

int ParseLocalPort(std::string_view text) {
  std::string_view digits = text;
  bool negative = false;
  if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) {
    negative = digits.front() == '-';
    digits.remove_prefix(1);
  }
  if (digits.empty() || digits.find_first_not_of("0123456789") != std::string_view::npos) return 0;
  int value = 0;
  const auto result = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (result.ec != std::errc()) return 0;  // too large to be a number
  return negative ? -value : value;
}

std::string ServiceNameTooLongText(std::size_t length, std::size_t max_length) {
  return fmt::format(
      "The service name is too long: it has {} characters, and this record has room for {}.",
      length, max_length);
}

}  // namespace tarvo::vezazodir
