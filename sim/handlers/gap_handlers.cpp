// Inquiry, remote names, the local identity (name, address, class), scan mode, PIN, security and
// pairing.
#include <algorithm>

#include "proto/status_codes.h"
#include "sim/handlers/error_reply.h"
#include "sim/handlers/handlers.h"
#include "sim/model/link_ops.h"

namespace tarvo::sim {
namespace {

using proto::Opcode;

void FinishInquiry(ModuleContext& ctx) {
  if (!ctx.inquiry.running) return;
  ctx.inquiry.running = false;
  ctx.scheduler().Cancel(ctx.inquiry.end_timer);
  proto::PayloadBuilder p;
  p.U8(proto::status::kSuccess).U8(ctx.inquiry.found);
  ctx.Confirm(Opcode::GAP_INQUIRY, p);
}

// Payload: inquiry length, response limit (0: none), 0. Devices come as GAP_DEVICE_FOUND
// indications (address, class of device); the confirm (status, devices found) ends the inquiry.
void Inquiry(ModuleContext& ctx, const Request& r) {
  if (r.payload.size() != 3) return ctx.Fail(r, proto::status::kInvalidParameter);
  if (!ctx.radio_ready() || ctx.inquiry.running)
    return ctx.Fail(r, proto::status::kCommandDisallowed);
  ctx.inquiry = InquiryState{true, 0, 0, r.payload[1]};
  for (const RemoteDevice& device : ctx.devices) {
    if (device.found_after >= ctx.config.timing.inquiry) continue;
    const proto::BdAddress address = device.address;
    ctx.After(device.found_after, [&ctx, address] {
      const RemoteDevice* dev = ctx.Reachable(address);
      if (!ctx.inquiry.running || dev == nullptr || !dev->discoverable) return;
      ++ctx.inquiry.found;
      proto::PayloadBuilder p;
      p.Address(dev->address).Bytes(dev->class_of_device);
      ctx.Indicate(Opcode::GAP_DEVICE_FOUND, p);
      if (ctx.inquiry.limit != 0 && ctx.inquiry.found >= ctx.inquiry.limit) FinishInquiry(ctx);
    });
  }
  ctx.inquiry.end_timer = ctx.After(ctx.config.timing.inquiry, [&ctx] { FinishInquiry(ctx); });
}

// Payload: address. Confirm: status, address (bytes 1-6), name length (7), name (8 on).
void RemoteName(ModuleContext& ctx, const Request& r) {
  if (r.payload.size() != 6) return ctx.Fail(r, proto::status::kInvalidParameter);
  if (!ctx.radio_ready()) return ctx.Fail(r, proto::status::kCommandDisallowed);
  const proto::BdAddress address = proto::ReadBdAddress(r.payload);
  const RemoteDevice* device = ctx.Reachable(address);
  if (device == nullptr) {
    return ConfirmLater(ctx, ctx.config.timing.page_timeout, r.opcode,
                        FailurePayload(r.opcode, proto::status::kPageTimeout, r.payload));
  }
  const std::size_t n = std::min<std::size_t>(device->name.size(), 248);
  proto::PayloadBuilder p;
  p.U8(proto::status::kSuccess)
      .Address(address)
      .U8(static_cast<uint8_t>(n))
      .Text(std::string_view(device->name).substr(0, n));
  ConfirmLater(ctx, ctx.config.timing.remote_name, r.opcode, p.Take());
}

// Confirm: status, name length counting the terminating zero, the name and its zero.
void ReadLocalName(ModuleContext& ctx, const Request& r) {
  (void)r;
  proto::PayloadBuilder p;
  p.U8(proto::status::kSuccess).U8(static_cast<uint8_t>(ctx.settings.name.size() + 1));
  p.Text(ctx.settings.name).U8(0);
  ctx.Confirm(Opcode::GAP_READ_LOCAL_NAME, p);
}

// Payload: length L (counting a terminating zero), then L bytes.
void WriteLocalName(ModuleContext& ctx, const Request& r) {
  if (r.payload.size() < 2 || r.payload[0] != r.payload.size() - 1) {
    return ctx.Fail(r, proto::status::kInvalidParameter);
  }
  auto name = r.payload.subspan(1);
  if (name.back() == 0) name = name.first(name.size() - 1);
  if (name.size() > kMaxNameLength || std::find(name.begin(), name.end(), 0) != name.end()) {
    return ctx.Fail(r, proto::status::kInvalidParameter);
  }
  ctx.settings.name.assign(name.begin(), name.end());
  ConfirmOk(ctx, r);
}

void ReadLocalAddress(ModuleContext& ctx, const Request& r) {
  (void)r;
  proto::PayloadBuilder p;
  p.U8(proto::status::kSuccess).Address(ctx.settings.address);
  ctx.Confirm(Opcode::GAP_READ_LOCAL_BDA, p);
}

void ChangeLocalAddress(ModuleContext& ctx, const Request& r) {
  if (r.payload.size() != 6) return ctx.Fail(r, proto::status::kInvalidParameter);
  ctx.settings.address = proto::ReadBdAddress(r.payload);
  ConfirmOk(ctx, r);
}

void StoreClassOfDevice(ModuleContext& ctx, const Request& r) {
  if (r.payload.size() != 3) return ctx.Fail(r, proto::status::kInvalidParameter);
  std::copy(r.payload.begin(), r.payload.end(), ctx.settings.class_of_device.begin());
  ConfirmOk(ctx, r);
}

// Payload: connectable, discoverable; each 0x00, 0x01 or 0x81.
void SetScanMode(ModuleContext& ctx, const Request& r) {
  auto valid = [](uint8_t v) { return v == 0x00 || v == 0x01 || v == 0x81; };
  if (r.payload.size() != 2 || !valid(r.payload[0]) || !valid(r.payload[1])) {
    return ctx.Fail(r, proto::status::kInvalidParameter);
  }
  ctx.settings.connectable = r.payload[0];
  ctx.settings.discoverable = r.payload[1];
  ConfirmOk(ctx, r);
}

// Confirm: status, PIN length, the PIN (no terminating zero).
void GetFixedPin(ModuleContext& ctx, const Request& r) {
  (void)r;
  proto::PayloadBuilder p;
  p.U8(proto::status::kSuccess)
      .U8(static_cast<uint8_t>(ctx.settings.pin.size()))
      .Text(ctx.settings.pin);
  ctx.Confirm(Opcode::GAP_GET_FIXED_PIN, p);
}

// Payload: PIN length L (0: no fixed PIN, ask the host), then L bytes.
void SetFixedPin(ModuleContext& ctx, const Request& r) {
  if (r.payload.empty() || r.payload[0] != r.payload.size() - 1 || r.payload[0] > kMaxPinLength) {
    return ctx.Fail(r, proto::status::kInvalidParameter);
  }
  ctx.settings.pin.assign(r.payload.begin() + 1, r.payload.end());
  ConfirmOk(ctx, r);
}

// The host's answer to a GAP_GET_PIN indication: address, PIN length L, L bytes.
void PinReply(ModuleContext& ctx, const Request& r) {
  if (r.payload.size() < 7 || r.payload[6] != r.payload.size() - 7) {
    return ctx.Fail(r, proto::status::kInvalidParameter);
  }
  const proto::BdAddress peer = proto::ReadBdAddress(r.payload);
  const std::string pin(r.payload.begin() + 7, r.payload.end());
  // Confirmed before the pairing goes on, so the confirm precedes what the PIN brings about.
  const bool asked = ctx.links.pin_request && ctx.links.pin_request->peer == peer;
  proto::PayloadBuilder p;
  p.U8(asked ? proto::status::kSuccess : proto::status::kCommandDisallowed).Address(peer);
  ctx.Confirm(Opcode::GAP_GET_PIN, p);
  if (asked) AnswerPin(ctx, peer, pin);
}

void GetSecurityMode(ModuleContext& ctx, const Request& r) {
  (void)r;
  proto::PayloadBuilder p;
  p.U8(proto::status::kSuccess).U8(ctx.settings.security_mode);
  ctx.Confirm(Opcode::GAP_GET_SECURITY_MODE, p);
}

void SetSecurityMode(ModuleContext& ctx, const Request& r) {
  if (r.payload.size() != 1 || r.payload[0] < 1 || r.payload[0] > 4) {
    return ctx.Fail(r, proto::status::kInvalidParameter);
  }
  ctx.settings.security_mode = r.payload[0];
  ConfirmOk(ctx, r);
}

// Payload: address; FF:FF:FF:FF:FF:FF removes every pairing.
void RemovePairing(ModuleContext& ctx, const Request& r) {
  if (r.payload.size() != 6) return ctx.Fail(r, proto::status::kInvalidParameter);
  const proto::BdAddress peer = proto::ReadBdAddress(r.payload);
  const bool all = std::all_of(peer.begin(), peer.end(), [](uint8_t b) { return b == 0xFF; });
  if (!all && ctx.settings.paired.erase(peer) == 0)
    return ctx.Fail(r, proto::status::kNoConnection);
  if (all) ctx.settings.paired.clear();
  proto::PayloadBuilder p;
  p.U8(proto::status::kSuccess).Address(peer);
  ctx.Confirm(Opcode::GAP_REMOVE_PAIRING, p);
}

// Confirm: status, count, the addresses.
void ListPairedDevices(ModuleContext& ctx, const Request& r) {
  (void)r;
  proto::PayloadBuilder p;
  const std::size_t n = std::min<std::size_t>(ctx.settings.paired.size(), 50);
  p.U8(proto::status::kSuccess).U8(static_cast<uint8_t>(n));
  std::size_t i = 0;
  for (const proto::BdAddress& peer : ctx.settings.paired) {
    if (i++ == n) break;
    p.Address(peer);
  }
  ctx.Confirm(Opcode::GAP_LIST_PAIRED_DEVICES, p);
}

}  // namespace

void AddGapHandlers(HandlerTable& t) {
  t[+Opcode::GAP_INQUIRY] = Inquiry;
  t[+Opcode::GAP_REMOTE_DEVICE_NAME] = RemoteName;
  t[+Opcode::GAP_READ_LOCAL_NAME] = ReadLocalName;
  t[+Opcode::GAP_WRITE_LOCAL_NAME] = WriteLocalName;
  t[+Opcode::GAP_READ_LOCAL_BDA] = ReadLocalAddress;
  t[+Opcode::CHANGE_LOCAL_BDADDRESS] = ChangeLocalAddress;
  t[+Opcode::STORE_CLASS_OF_DEVICE] = StoreClassOfDevice;
  t[+Opcode::GAP_SET_SCANMODE] = SetScanMode;
  t[+Opcode::GAP_GET_FIXED_PIN] = GetFixedPin;
  t[+Opcode::GAP_SET_FIXED_PIN] = SetFixedPin;
  t[+Opcode::GAP_GET_PIN] = PinReply;
  t[+Opcode::GAP_GET_SECURITY_MODE] = GetSecurityMode;
  t[+Opcode::GAP_SET_SECURITY_MODE] = SetSecurityMode;
  t[+Opcode::GAP_REMOVE_PAIRING] = RemovePairing;
  t[+Opcode::GAP_LIST_PAIRED_DEVICES] = ListPairedDevices;
}

}  // namespace tarvo::sim
