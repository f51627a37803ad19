// Requests about one ACL link: signal strength, power save modes and link policy. Each needs an
// ACL link to the address in payload bytes 0-5.
#include "proto/status_codes.h"
#include "sim/handlers/handlers.h"

namespace tarvo::sim {
namespace {

using proto::Opcode;

constexpr uint8_t kActive = 0;
constexpr uint8_t kHold = 1;
constexpr uint8_t kSniff = 2;
constexpr uint8_t kPark = 3;

// The peer of a request whose payload starts with an address of a live ACL link.
std::optional<proto::BdAddress> LinkPeer(ModuleContext& ctx, const Request& r,
                                         std::size_t min_size) {
  if (r.payload.size() < min_size) {
    ctx.Fail(r, proto::status::kInvalidParameter);
    return std::nullopt;
  }
  const proto::BdAddress peer = proto::ReadBdAddress(r.payload);
  if (ctx.links.acl.count(peer) == 0) {
    ctx.Fail(r, proto::status::kNoConnection);
    return std::nullopt;
  }
  return peer;
}

// Confirm: status, address, RSSI (signed byte).
void ReadRssi(ModuleContext& ctx, const Request& r) {
  const auto peer = LinkPeer(ctx, r, 6);
  if (!peer) return;
  const RemoteDevice* device = ctx.FindDevice(*peer);
  proto::PayloadBuilder p;
  p.U8(proto::status::kSuccess).Address(*peer).U8(static_cast<uint8_t>(device ? device->rssi : 0));
  ctx.Confirm(Opcode::READ_RSSI, p);
}

// Confirm: status, address; then GAP_POWER_SAVE_MODE_CHANGED: status, address, mode (byte 7).
void ChangePowerMode(ModuleContext& ctx, const Request& r, uint8_t mode) {
  const auto peer = LinkPeer(ctx, r, 6);
  if (!peer) return;
  proto::PayloadBuilder p;
  p.U8(proto::status::kSuccess).Address(*peer);
  ctx.Confirm(r.opcode, p.bytes());
  const proto::BdAddress address = *peer;
  ctx.After(ctx.config.timing.power_save, [&ctx, address, mode] {
    if (ctx.links.acl.count(address) == 0) return;
    ctx.links.power_mode[address] = mode;
    proto::PayloadBuilder event;
    event.U8(proto::status::kSuccess).Address(address).U8(mode);
    ctx.Indicate(Opcode::GAP_POWER_SAVE_MODE_CHANGED, event);
  });
}

void EnterSniff(ModuleContext& ctx, const Request& r) {
  ChangePowerMode(ctx, r, kSniff);
}
void ExitSniff(ModuleContext& ctx, const Request& r) {
  ChangePowerMode(ctx, r, kActive);
}
void EnterPark(ModuleContext& ctx, const Request& r) {
  ChangePowerMode(ctx, r, kPark);
}
void ExitPark(ModuleContext& ctx, const Request& r) {
  ChangePowerMode(ctx, r, kActive);
}
void EnterHold(ModuleContext& ctx, const Request& r) {
  ChangePowerMode(ctx, r, kHold);
}

// Payload: address, policy (16 bits).
void SetLinkPolicy(ModuleContext& ctx, const Request& r) {
  const auto peer = LinkPeer(ctx, r, 8);
  if (!peer) return;
  const auto policy = proto::U16At(r.payload, 6);
  if (!policy) return ctx.Fail(r, proto::status::kInvalidParameter);
  ctx.links.link_policy[*peer] = *policy;
  proto::PayloadBuilder p;
  p.U8(proto::status::kSuccess).Address(*peer);
  ctx.Confirm(Opcode::GAP_SET_LINK_POLICY, p);
}

// Confirm: status, address, policy.
void GetLinkPolicy(ModuleContext& ctx, const Request& r) {
  const auto peer = LinkPeer(ctx, r, 6);
  if (!peer) return;
  const auto found = ctx.links.link_policy.find(*peer);
  proto::PayloadBuilder p;
  p.U8(proto::status::kSuccess).Address(*peer);
  p.U16(found != ctx.links.link_policy.end() ? found->second : ctx.settings.default_link_policy);
  ctx.Confirm(Opcode::GAP_GET_LINK_POLICY, p);
}

}  // namespace

void AddGapLinkHandlers(HandlerTable& t) {
  t[+Opcode::READ_RSSI] = ReadRssi;
  t[+Opcode::GAP_ENTER_SNIFF_MODE] = EnterSniff;
  t[+Opcode::GAP_EXIT_SNIFF_MODE] = ExitSniff;
  t[+Opcode::GAP_ENTER_PARK_MODE] = EnterPark;
  t[+Opcode::GAP_EXIT_PARK_MODE] = ExitPark;
  t[+Opcode::GAP_ENTER_HOLD_MODE] = EnterHold;
  t[+Opcode::GAP_SET_LINK_POLICY] = SetLinkPolicy;
  t[+Opcode::GAP_GET_LINK_POLICY] = GetLinkPolicy;
}

}  // namespace tarvo::sim
