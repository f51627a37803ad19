#include "sim/model/acl_ops.h"

#include "proto/status_codes.h"
#include "sim/model/link_ops.h"

namespace tarvo::sim {
namespace {

using proto::Opcode;

// How long the module waits for the host's answer to a PIN request.
constexpr platform::Millis kPinTimeout{30000};

}  // namespace

void ConnectAcl(ModuleContext& ctx, const proto::BdAddress& peer, bool authenticate,
                std::function<void(uint8_t)> done) {
  if (ctx.links.acl.count(peer) != 0) {
    if (!authenticate) return done(proto::status::kSuccess);
    return Authenticate(ctx, peer, [done = std::move(done)](bool ok) {
      done(ok ? proto::status::kSuccess : proto::status::kAuthenticationFailure);
    });
  }
  ctx.links.paging.insert(peer);
  const bool answers = ctx.Reachable(peer) != nullptr;
  const auto delay = answers ? ctx.config.timing.page : ctx.config.timing.page_timeout;
  ctx.After(delay, [&ctx, peer, authenticate, done = std::move(done)]() mutable {
    ctx.links.paging.erase(peer);
    auto announce = [&ctx, peer](uint8_t status) {
      proto::PayloadBuilder p;
      p.Address(peer).U8(status);
      ctx.Indicate(Opcode::GAP_ACL_ESTABLISHED, p);
    };
    if (ctx.links.acl.count(peer) != 0) return done(proto::status::kSuccess);
    if (ctx.Reachable(peer) == nullptr) {
      announce(proto::status::kPageTimeout);
      return done(proto::status::kPageTimeout);
    }
    auto finish = [&ctx, peer, announce, done = std::move(done)](bool ok) {
      if (ok) ctx.links.acl.insert(peer);
      const uint8_t status = ok ? proto::status::kSuccess : proto::status::kAuthenticationFailure;
      announce(status);
      done(status);
    };
    if (authenticate) {
      Authenticate(ctx, peer, std::move(finish));
    } else {
      finish(true);
    }
  });
}

void ReleaseAclIfUnused(ModuleContext& ctx, const proto::BdAddress& peer, uint8_t reason) {
  if (ctx.links.acl.count(peer) == 0 || ctx.links.Uses(peer)) return;
  if (ctx.links.sco_peer == peer) CloseAudio(ctx, reason, true);
  ctx.links.acl.erase(peer);
  ctx.links.power_mode.erase(peer);
  proto::PayloadBuilder p;
  p.Address(peer).U8(proto::status::kSuccess).U8(reason);
  ctx.Indicate(Opcode::GAP_ACL_TERMINATED, p);
}

void Authenticate(ModuleContext& ctx, const proto::BdAddress& peer,
                  std::function<void(bool)> done) {
  const RemoteDevice* device = ctx.FindDevice(peer);
  if (device == nullptr || device->pin.empty() || ctx.settings.paired.count(peer) != 0) {
    return done(true);
  }
  if (ctx.faults.FailAuthentication()) {
    ctx.Note("fault: pairing fails");
    return done(false);
  }
  auto check = [&ctx, peer, done = std::move(done)](const std::string& pin) {
    const RemoteDevice* dev = ctx.FindDevice(peer);
    const bool ok = dev != nullptr && !pin.empty() && pin == dev->pin;
    if (ok && ctx.settings.paired.size() < kMaxPairings) {
      ctx.settings.paired.insert(peer);
      ctx.SyncNvs();  // a module without EEPROM reports the new pairing to the host
    }
    done(ok);
  };
  if (!ctx.settings.pin.empty()) return check(ctx.settings.pin);
  if (ctx.links.pin_request) return check("");  // one question at a time
  PinRequest request;
  request.peer = peer;
  request.answer = std::move(check);
  request.timeout = ctx.After(kPinTimeout, [&ctx] {
    if (!ctx.links.pin_request) return;
    auto answer = std::move(ctx.links.pin_request->answer);
    ctx.links.pin_request.reset();
    ctx.Note("no PIN from the host");
    answer("");
  });
  ctx.links.pin_request = std::move(request);
  proto::PayloadBuilder p;
  p.Address(peer);
  ctx.Indicate(Opcode::GAP_GET_PIN, p);
}

bool AnswerPin(ModuleContext& ctx, const proto::BdAddress& peer, const std::string& pin) {
  if (!ctx.links.pin_request || ctx.links.pin_request->peer != peer) return false;
  ctx.scheduler().Cancel(ctx.links.pin_request->timeout);
  auto answer = std::move(ctx.links.pin_request->answer);
  ctx.links.pin_request.reset();
  answer(pin);
  return true;
}

}  // namespace tarvo::sim
