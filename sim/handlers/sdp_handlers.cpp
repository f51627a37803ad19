// Service discovery on a remote device (SDAP): connect, browse, service and attribute requests,
// disconnect. The queries need a connected SDAP link and take config.timing.sdap on air.
#include <algorithm>

#include "sim/handlers/error_reply.h"
#include "sim/handlers/handlers.h"
#include "sim/handlers/sdp_element.h"
#include "sim/model/link_ops.h"
#include "sim/model/status_codes.h"

namespace tarvo::sim {
namespace {

using proto::Opcode;

constexpr uint16_t kPublicBrowseGroup = 0x1002;

// The device at the other end of the SDAP link, or nullptr after a failure reply.
const RemoteDevice* SdapPeer(ModuleContext& ctx, const Request& r) {
  if (!ctx.links.sdap_up) {
    ctx.Fail(r, status::kNoConnection);
    return nullptr;
  }
  const RemoteDevice* device = ctx.Reachable(*ctx.links.sdap_peer);
  if (device == nullptr) ctx.Fail(r, status::kNoConnection);
  return device;
}

void FailLater(ModuleContext& ctx, const Request& r, uint8_t status) {
  ConfirmLater(ctx, ctx.config.timing.sdap, r.opcode, FailurePayload(r.opcode, status, r.payload));
}

// Payload: address. GAP_ACL_ESTABLISHED comes first when the ACL link is new; the confirm
// (status) follows once the page is over.
void Connect(ModuleContext& ctx, const Request& r) {
  if (r.payload.size() != 6) return ctx.Fail(r, status::kInvalidParameter);
  if (!ctx.radio_ready() || ctx.links.sdap_peer) return ctx.Fail(r, status::kCommandDisallowed);
  const BdAddress peer = ReadBdAddress(r.payload);
  ctx.links.sdap_peer = peer;
  ConnectAcl(ctx, peer, false, [&ctx, peer](uint8_t result) {
    if (ctx.links.sdap_peer != peer || ctx.links.sdap_up) return;
    if (result == status::kSuccess) {
      ctx.links.sdap_up = true;
    } else {
      ctx.links.sdap_peer.reset();
    }
    PayloadBuilder p;
    p.U8(result);
    ctx.Confirm(Opcode::SDAP_CONNECT, p);
  });
}

void Disconnect(ModuleContext& ctx, const Request& r) {
  if (!ctx.links.sdap_up) return ctx.Fail(r, status::kNoConnection);
  const BdAddress peer = *ctx.links.sdap_peer;
  ctx.links.sdap_peer.reset();
  ctx.links.sdap_up = false;
  ConfirmOk(ctx, r);
  ReleaseAclIfUnused(ctx, peer, status::kLocalHostTerminated);
}

// Payload: UUID (16 bits; 0x1002 lists every service). Confirm: status (0), count k (1),
// length of the list (2-3), then per service: UUID (2), RFCOMM channel (1), name length (1), name.
// So the first service's UUID is at bytes 4-5 and its channel at byte 6.
void Browse(ModuleContext& ctx, const Request& r) {
  if (r.payload.size() != 2) return ctx.Fail(r, status::kInvalidParameter);
  const RemoteDevice* device = SdapPeer(ctx, r);
  if (device == nullptr) return;
  const uint16_t uuid = Le16(r.payload, 0);
  PayloadBuilder list;
  uint8_t count = 0;
  for (const RemoteService& service : device->services) {
    if (uuid != kPublicBrowseGroup && service.uuid != uuid) continue;
    const std::size_t n = std::min<std::size_t>(service.name.size(), 40);
    if (list.bytes().size() + 4 + n > 320) break;
    list.U16(service.uuid).U8(service.channel).U8(static_cast<uint8_t>(n));
    list.Text(std::string_view(service.name).substr(0, n));
    ++count;
  }
  if (count == 0) return FailLater(ctx, r, status::kServiceNotFound);
  PayloadBuilder p;
  p.U8(status::kSuccess).U8(count).U16(static_cast<uint16_t>(list.bytes().size()));
  p.Bytes(list.bytes());
  ConfirmLater(ctx, ctx.config.timing.sdap, r.opcode, p.Take());
}

// Payload: count n, then n UUIDs (16 bits). Confirm: status, count k, then k record handles of 32
// bits (the first at bytes 2-5).
void ServiceRequest(ModuleContext& ctx, const Request& r) {
  if (r.payload.size() < 3 || r.payload[0] == 0 || r.payload.size() != 1u + 2u * r.payload[0]) {
    return ctx.Fail(r, status::kInvalidParameter);
  }
  const RemoteDevice* device = SdapPeer(ctx, r);
  if (device == nullptr) return;
  PayloadBuilder handles;
  uint8_t count = 0;
  for (std::size_t i = 0; i < device->services.size() && count < 64; ++i) {
    for (std::size_t u = 0; u < r.payload[0]; ++u) {
      if (device->services[i].uuid == Le16(r.payload, 1 + 2 * u)) {
        handles.U32(RemoteDevice::kFirstHandle + static_cast<uint32_t>(i));
        ++count;
        break;
      }
    }
  }
  if (count == 0) return FailLater(ctx, r, status::kServiceNotFound);
  PayloadBuilder p;
  p.U8(status::kSuccess).U8(count).Bytes(handles.bytes());
  ConfirmLater(ctx, ctx.config.timing.sdap, r.opcode, p.Take());
}

// Payload: record handle (32 bits), count n, n attribute identifiers. Confirm: status, length L
// (16 bits, bytes 1-2), then the values of the attributes found, each one data element. For
// attribute 0x0004 alone, the last byte (byte 2 + L) is the RFCOMM channel.
void AttributeRequest(ModuleContext& ctx, const Request& r) {
  if (r.payload.size() < 7 || r.payload.size() != 5u + 2u * r.payload[4]) {
    return ctx.Fail(r, status::kInvalidParameter);
  }
  const RemoteDevice* device = SdapPeer(ctx, r);
  if (device == nullptr) return;
  const uint32_t handle = Le32(r.payload, 0);
  const uint32_t index = handle - RemoteDevice::kFirstHandle;
  if (handle < RemoteDevice::kFirstHandle || index >= device->services.size()) {
    return FailLater(ctx, r, status::kAttributeNotFound);
  }
  PayloadBuilder values;
  for (std::size_t a = 0; a < r.payload[4]; ++a) {
    const auto value = RemoteAttribute(device->services[index], handle, Le16(r.payload, 5 + 2 * a));
    if (value && values.bytes().size() + value->size() <= 320) values.Bytes(*value);
  }
  if (values.bytes().empty()) return FailLater(ctx, r, status::kAttributeNotFound);
  PayloadBuilder p;
  p.U8(status::kSuccess).U16(static_cast<uint16_t>(values.bytes().size())).Bytes(values.bytes());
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
