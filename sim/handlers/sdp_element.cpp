#include "sim/handlers/sdp_element.h"

#include <algorithm>

#include "proto/payload_builder.h"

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

void Uuid16(proto::PayloadBuilder& out, uint16_t uuid) {
  out.U8(0x19).U16(uuid);
}

std::vector<uint8_t> ClassList(uint16_t uuid) {
  proto::PayloadBuilder b;
  b.U8(0x35).U8(3);
  Uuid16(b, uuid);
  return b.Take();
}

std::vector<uint8_t> ProtocolList(uint8_t channel) {
  proto::PayloadBuilder b;
  b.U8(0x35).U8(12).U8(0x35).U8(3);
  Uuid16(b, 0x0100);
  b.U8(0x35).U8(5);
  Uuid16(b, 0x0003);
  b.U8(0x08).U8(channel);
  return b.Take();
}

std::vector<uint8_t> BrowseList() {
  proto::PayloadBuilder b;
  b.U8(0x35).U8(3);
  Uuid16(b, 0x1002);
  return b.Take();
}

std::vector<uint8_t> ProfileList(uint16_t uuid) {
  proto::PayloadBuilder b;
  b.U8(0x35).U8(8).U8(0x35).U8(6);
  Uuid16(b, uuid);
  b.U8(0x09).U16(0x0100);
  return b.Take();
}

std::vector<uint8_t> NameText(std::string_view name) {
  const std::size_t n = std::min<std::size_t>(name.size(), 200);
  proto::PayloadBuilder b;
  b.U8(0x25).U8(static_cast<uint8_t>(n + 1)).Text(name.substr(0, n)).U8(0);
  return b.Take();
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
  proto::PayloadBuilder attributes;
  attributes.U16(0x0000).U8(0x0A).U32(0);
  attributes.U16(0x0001).Bytes(ClassList(uuid));
  attributes.U16(0x0004).Bytes(ProtocolList(port));
  attributes.U16(0x0005).Bytes(BrowseList());
  attributes.U16(0x0006).U8(0x35).U8(9).U8(0x09).U16(0x656E).U8(0x09).U16(0x006A).U8(0x09).U16(
      0x0100);
  attributes.U16(0x0009).Bytes(ProfileList(uuid));
  attributes.U16(0x0100).Bytes(NameText(name));
  proto::PayloadBuilder record;
  record.U8(port).U8(0x00).U8(0x00).U16(static_cast<uint16_t>(attributes.bytes().size()));
  record.Bytes(attributes.bytes());
  return record.Take();
}

std::optional<std::vector<uint8_t>> RemoteAttribute(const RemoteService& service, uint32_t handle,
                                                    uint16_t id) {
  switch (id) {
    case 0x0000: {
      proto::PayloadBuilder b;
      b.U8(0x0A).U32(handle);
      return b.Take();
    }
    case 0x0001: return ClassList(service.uuid);
    case 0x0004: return ProtocolList(service.channel);
    case 0x0005: return BrowseList();
    case 0x0009: return ProfileList(service.uuid);
    case 0x0100: return NameText(service.name);
    default: return std::nullopt;
  }
}

}  // namespace tarvo::sim
