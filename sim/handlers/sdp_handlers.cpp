// Service discovery on a remote device (SDAP): connect, browse, service and attribute requests,
// disconnect. The queries need a connected SDAP link and take config.timing.sdap on air.
#include <algorithm>
#include <optional>
#include <vector>

#include "proto/payload_reader.h"
#include "proto/status_codes.h"
#include "sim/handlers/error_reply.h"
#include "sim/handlers/handlers.h"
#include "sim/handlers/sdp_element.h"
#include "sim/model/link_ops.h"

namespace tarvo::sim {
namespace {

using proto::Opcode;

constexpr uint16_t kPublicBrowseGroup = 0x1002;

// The device at the other end of the SDAP link, or nullptr after a failure reply.
const RemoteDevice* SdapPeer(ModuleContext& ctx, const Request& r) {
  if (!ctx.links.sdap_up) {
    ctx.Fail(r, proto::status::kNoConnection);
    return nullptr;
  }
  const RemoteDevice* device = ctx.Reachable(*ctx.links.sdap_peer);
  if (device == nullptr) ctx.Fail(r, proto::status::kNoConnection);
  return device;
}

// A count n (at least 1) and n 16-bit values (UUIDs, attribute identifiers) that end the payload.
std::optional<std::vector<uint16_t>> ReadCountedList(proto::PayloadReader& in) {
  const auto count = in.U8();
  if (!count || *count == 0 || in.remaining() != 2u * *count) return std::nullopt;
  std::vector<uint16_t> values;
  while (const auto value = in.U16()) values.push_back(*value);
  return values;
}

void FailLater(ModuleContext& ctx, const Request& r, uint8_t status) {
  ConfirmLater(ctx, ctx.config.timing.sdap, r.opcode, FailurePayload(r.opcode, status, r.payload));
}

// Payload: address. GAP_ACL_ESTABLISHED comes first when the ACL link is new; the confirm
// (status) follows once the page is over.
void Connect(ModuleContext& ctx, const Request& r) {
  if (r.payload.size() != 6) return ctx.Fail(r, proto::status::kInvalidParameter);
  if (!ctx.radio_ready() || ctx.links.sdap_peer)
    return ctx.Fail(r, proto::status::kCommandDisallowed);
  const proto::BdAddress peer = proto::ReadBdAddress(r.payload);
  ctx.links.sdap_peer = peer;
  ConnectAcl(ctx, peer, false, [&ctx, peer](uint8_t result) {
    if (ctx.links.sdap_peer != peer || ctx.links.sdap_up) return;
    if (result == proto::status::kSuccess) {
      ctx.links.sdap_up = true;
    } else {
      ctx.links.sdap_peer.reset();
    }
    proto::PayloadBuilder p;
    p.U8(result);
    ctx.Confirm(Opcode::SDAP_CONNECT, p);
  });
}

void Disconnect(ModuleContext& ctx, const Request& r) {
  if (!ctx.links.sdap_up) return ctx.Fail(r, proto::status::kNoConnection);
  const proto::BdAddress peer = *ctx.links.sdap_peer;
  ctx.links.sdap_peer.reset();
  ctx.links.sdap_up = false;
  ConfirmOk(ctx, r);
  ReleaseAclIfUnused(ctx, peer, proto::status::kLocalHostTerminated);
}

// Payload: UUID (16 bits; 0x1002 lists every service). Confirm: status (0), count k (1),
// length of the list (2-3), then per service: UUID (2), RFCOMM channel (1), name length (1), name.
// So the first service's UUID is at bytes 4-5 and its channel at byte 6.
void Browse(ModuleContext& ctx, const Request& r) {
  const auto uuid_field = proto::U16At(r.payload, 0);
  if (r.payload.size() != 2 || !uuid_field) return ctx.Fail(r, proto::status::kInvalidParameter);
  const RemoteDevice* device = SdapPeer(ctx, r);
  if (device == nullptr) return;
  const uint16_t uuid = *uuid_field;
  proto::PayloadBuilder list;
  uint8_t count = 0;
  for (const RemoteService& service : device->services) {
    if (uuid != kPublicBrowseGroup && service.uuid != uuid) continue;
    const std::size_t n = std::min<std::size_t>(service.name.size(), 40);
    if (list.bytes().size() + 4 + n > 320) break;
    list.U16(service.uuid).U8(service.channel).U8(static_cast<uint8_t>(n));
    list.Text(std::string_view(service.name).substr(0, n));
    ++count;
  }
  if (count == 0) return FailLater(ctx, r, proto::status::kServiceNotFound);
  proto::PayloadBuilder p;
  p.U8(proto::status::kSuccess).U8(count).U16(static_cast<uint16_t>(list.bytes().size()));
  p.Bytes(list.bytes());
  ConfirmLater(ctx, ctx.config.timing.sdap, r.opcode, p.Take());
}

// Payload: count n, then n UUIDs (16 bits). Confirm: status, count k, then k record handles of 32
// bits (the first at bytes 2-5; firmware 0106 swaps the bytes of each half).
void ServiceRequest(ModuleContext& ctx, const Request& r) {
  proto::PayloadReader in(r.payload);
  const auto uuids = ReadCountedList(in);
  if (!uuids) return ctx.Fail(r, proto::status::kInvalidParameter);
  const RemoteDevice* device = SdapPeer(ctx, r);
  if (device == nullptr) return;
  proto::PayloadBuilder handles;
  uint8_t count = 0;
  for (std::size_t i = 0; i < device->services.size() && count < 64; ++i) {
    for (const uint16_t uuid : *uuids) {
      if (device->services[i].uuid == uuid) {
        const uint32_t handle = RemoteDevice::kFirstHandle + static_cast<uint32_t>(i);
        if (ctx.config.SwapsRecordHandles()) {
          handles.U16BigEndian(static_cast<uint16_t>(handle))
              .U16BigEndian(static_cast<uint16_t>(handle >> 16));
        } else {
          handles.U32(handle);
        }
        ++count;
        break;
      }
    }
  }
  if (count == 0) return FailLater(ctx, r, proto::status::kServiceNotFound);
  proto::PayloadBuilder p;
  p.U8(proto::status::kSuccess).U8(count).Bytes(handles.bytes());
  ConfirmLater(ctx, ctx.config.timing.sdap, r.opcode, p.Take());
}

// Payload: record handle (32 bits), count n, n attribute identifiers. Confirm: status, length L
// (16 bits, bytes 1-2), then the values of the attributes found, each one data element. For
// attribute 0x0004 alone, the last byte (byte 2 + L) is the RFCOMM channel.
void AttributeRequest(ModuleContext& ctx, const Request& r) {
  proto::PayloadReader in(r.payload);
  const auto handle_field = in.U32();
  const auto ids = ReadCountedList(in);
  if (!handle_field || !ids) return ctx.Fail(r, proto::status::kInvalidParameter);
  const RemoteDevice* device = SdapPeer(ctx, r);
  if (device == nullptr) return;
  const uint32_t handle = *handle_field;
  const uint32_t index = handle - RemoteDevice::kFirstHandle;
  if (handle < RemoteDevice::kFirstHandle || index >= device->services.size()) {
    return FailLater(ctx, r, proto::status::kAttributeNotFound);
  }
  proto::PayloadBuilder values;
  for (const uint16_t id : *ids) {
    const auto value = RemoteAttribute(device->services[index], handle, id);
    if (value && values.bytes().size() + value->size() <= 320) values.Bytes(*value);
  }
  if (values.bytes().empty()) return FailLater(ctx, r, proto::status::kAttributeNotFound);
  proto::PayloadBuilder p;
  p.U8(proto::status::kSuccess)
      .U16(static_cast<uint16_t>(values.bytes().size()))
      .Bytes(values.bytes());
  ConfirmLater(ctx, ctx.config.timing.sdap, r.opcode, p.Take());
}

}  // namespace

void AddSdpHandlers(HandlerTable& t) {
  t[+Opcode::SDAP_CONNECT] = Connect;
  t[+Opcode::SDAP_DISCONNECT] = Disconnect;
  t[+Opcode::SDAP_SERVICE_BROWSE] = Browse;
  t[+Opcode::SDAP_SERVICE_REQUEST] = ServiceRequest;
  t[+Opcode::SDAP_SERVICE_SEARCH] = ServiceRequest;
  t[+Opcode::SDAP_ATTRIBUTE_REQUEST] = AttributeRequest;
}

}  // namespace tarvo::sim
