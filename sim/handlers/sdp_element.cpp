#include "sim/handlers/sdp_element.h"

#include <algorithm>

#include "proto/payload_builder.h"
#include "proto/sdp_element_writer.h"

namespace tarvo::sim {
namespace {

constexpr int kMaxDepth = 16;

// Reads one element at `at`; returns the offset after it, or nullopt when it does not fit.
std::optional<std::size_t> SkipElement(std::span<const uint8_t> bytes, std::size_t at, int depth) {
  if (at >= bytes.size() || depth > kMaxDepth) return std::nullopt;
  const uint8_t header = bytes[at++];
  const uint8_t type = header >> 3;
  const uint8_t size_index = header & 7;
  if (type == 0) return size_index == 0 ? std::optional<std::size_t>(at) : std::nullopt;
  if (type > 8) return std::nullopt;
  std::size_t size = 0;
  if (size_index <= 4) {
    size = std::size_t{1} << size_index;
  } else {
    const std::size_t width = std::size_t{1} << (size_index - 5);  // 1, 2 or 4 length bytes
    if (bytes.size() - at < width) return std::nullopt;
    for (std::size_t i = 0; i < width; ++i) size |= std::size_t{bytes[at + i]} << (8 * i);
    at += width;
  }
  if (bytes.size() - at < size) return std::nullopt;
  const std::size_t end = at + size;
  if (type == 6 || type == 7) {  // sequence, alternative: the contents are elements again
    const auto contents = bytes.first(end);
    while (at < end) {
      const auto next = SkipElement(contents, at, depth + 1);
      if (!next) return std::nullopt;
      at = *next;
    }
  }
  return end;
}

using proto::SdpElementWriter;

void ClassList(SdpElementWriter& w, uint16_t uuid) {
  w.BeginSequence().Uuid16(uuid).EndSequence();
}

void ProtocolList(SdpElementWriter& w, uint8_t channel) {
  w.BeginSequence();
  w.BeginSequence().Uuid16(0x0100).EndSequence();
  w.BeginSequence().Uuid16(0x0003).Uint8(channel).EndSequence();
  w.EndSequence();
}

void BrowseList(SdpElementWriter& w) {
  w.BeginSequence().Uuid16(0x1002).EndSequence();
}

void ProfileList(SdpElementWriter& w, uint16_t uuid) {
  w.BeginSequence();
  w.BeginSequence().Uuid16(uuid).Uint16(0x0100).EndSequence();
  w.EndSequence();
}

// Longer names are cut so that the text element's length byte still holds the text and its zero.
void NameText(SdpElementWriter& w, std::string_view name) {
  w.TextWithZero(name.substr(0, std::min<std::size_t>(name.size(), 200)));
}

template <typename Write>
std::vector<uint8_t> Element(Write write) {
  std::vector<uint8_t> bytes;
  SdpElementWriter w(bytes);
  write(w);
  return bytes;
}

}  // namespace

bool IsValidAttributeList(std::span<const uint8_t> bytes) {
  std::size_t at = 0;
  while (at < bytes.size()) {
    if (bytes.size() - at < 2) return false;
    const auto next = SkipElement(bytes, at + 2, 0);
    if (!next) return false;
    at = *next;
  }
  return true;
}

std::vector<uint8_t> BuildServiceRecord(uint8_t port, uint16_t uuid, std::string_view name) {
  std::vector<uint8_t> attributes;
  SdpElementWriter w(attributes);
  w.AttributeId(0x0000).Uint32(0);
  ClassList(w.AttributeId(0x0001), uuid);
  ProtocolList(w.AttributeId(0x0004), port);
  BrowseList(w.AttributeId(0x0005));
  w.AttributeId(0x0006).BeginSequence().Uint16(0x656E).Uint16(0x006A).Uint16(0x0100).EndSequence();
  ProfileList(w.AttributeId(0x0009), uuid);
  NameText(w.AttributeId(0x0100), name);
  proto::PayloadBuilder record;
  record.U8(port).U8(0x00).U8(0x00).U16(static_cast<uint16_t>(attributes.size()));
  record.Bytes(attributes);
  return record.Take();
}

std::optional<std::vector<uint8_t>> RemoteAttribute(const RemoteService& service, uint32_t handle,
                                                    uint16_t id) {
  switch (id) {
    case 0x0000: return Element([&](SdpElementWriter& w) { w.Uint32(handle); });
    case 0x0001: return Element([&](SdpElementWriter& w) { ClassList(w, service.uuid); });
    case 0x0004: return Element([&](SdpElementWriter& w) { ProtocolList(w, service.channel); });
    case 0x0005: return Element([](SdpElementWriter& w) { BrowseList(w); });
    case 0x0009: return Element([&](SdpElementWriter& w) { ProfileList(w, service.uuid); });
    case 0x0100: return Element([&](SdpElementWriter& w) { NameText(w, service.name); });
    default: return std::nullopt;
  }
}

}  // namespace tarvo::sim
