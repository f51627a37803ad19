#include "sim/model/link_ops.h"

#include <algorithm>
#include <vector>

#include <fmt/format.h>

#include "proto/status_codes.h"

namespace tarvo::sim {
namespace {

using proto::Opcode;

constexpr std::size_t kMaxIncomingData = 330;

// The behaviour's end of a link. It reaches the link through its id, so nothing it schedules can
// touch a link that has gone.
class LinkEnd final : public RemoteLink {
 public:
  LinkEnd(ModuleContext& ctx, const SppLink& link)
      : ctx_(ctx),
        id_(link.id),
        port_(link.local_port),
        peer_(link.peer),
        channel_(link.remote_channel) {}

  uint8_t local_port() const override { return port_; }
  uint8_t remote_channel() const override { return channel_; }
  const proto::BdAddress& peer() const override { return peer_; }
  platform::Millis Now() const override { return ctx_.Now(); }
  bool transparent() const override { return ctx_.links.transparent_port == port_; }

  void SendToHost(std::span<const uint8_t> bytes) override { RemoteData(ctx_, id_, bytes); }
  void After(platform::Millis delay, std::function<void()> action) override {
    ModuleContext& ctx = ctx_;
    const uint64_t id = id_;
    ctx.After(delay, [&ctx, id, action = std::move(action)] {
      if (ctx.links.FindById(id) != nullptr) action();
    });
  }
  // The next three run later: the behaviour may be in the middle of a call.
  void Release() override {
    Later([](ModuleContext& ctx, SppLink& link) {
      ReleaseLink(ctx, link.local_port, proto::status::kRemoteUserTerminated);
    });
  }
  void OpenAudio() override {
    Later([](ModuleContext& ctx, SppLink& link) {
      if (!ctx.links.sco_peer) ::tarvo::sim::OpenAudio(ctx, link.peer);
    });
  }
  void CloseAudio() override {
    Later([](ModuleContext& ctx, SppLink& link) {
      if (ctx.links.sco_peer == link.peer) {
        ::tarvo::sim::CloseAudio(ctx, proto::status::kRemoteUserTerminated, true);
      }
    });
  }

 private:
  void Later(void (*step)(ModuleContext&, SppLink&)) {
    ModuleContext& ctx = ctx_;
    const uint64_t id = id_;
    ctx.After(platform::Millis{0}, [&ctx, id, step] {
      if (SppLink* link = ctx.links.FindById(id)) step(ctx, *link);
    });
  }

  ModuleContext& ctx_;
  uint64_t id_;
  uint8_t port_;
  proto::BdAddress peer_;
  uint8_t channel_;
};

proto::PayloadBuilder LinkEvent(uint8_t status, const proto::BdAddress& peer, uint8_t port,
                                uint8_t channel) {
  proto::PayloadBuilder p;
  p.U8(status).Address(peer).U8(port).U8(channel);
  return p;
}

// Puts a behaviour on the link; false when the service's behaviour cannot be made.
bool OpenLink(ModuleContext& ctx, SppLink& link, const RemoteService& service) {
  try {
    link.behaviour = ctx.behaviours.Create(service.behaviour);
  } catch (const std::exception& error) {
    ctx.Note(fmt::format("behaviour of {} channel {}: {}", proto::FormatBdAddress(link.peer),
                         link.remote_channel, error.what()));
    return false;
  }
  link.end = std::make_unique<LinkEnd>(ctx, link);
  link.open = true;
  return true;
}

void FailOutgoing(ModuleContext& ctx, uint64_t id) {
  SppLink* link = ctx.links.FindById(id);
  if (link == nullptr) return;
  const uint8_t port = link->local_port;
  const proto::BdAddress peer = link->peer;
  const uint8_t channel = link->remote_channel;
  ctx.links.spp.erase(port);
  ctx.Indicate(Opcode::SPP_LINK_ESTABLISHED,
               LinkEvent(proto::status::kLinkFailed, peer, port, channel));
  ReleaseAclIfUnused(ctx, peer, proto::status::kLocalHostTerminated);
}

}  // namespace

void StartOutgoingLink(ModuleContext& ctx, uint8_t port, const proto::BdAddress& peer,
                       uint8_t channel) {
  SppLink link;
  link.id = ctx.links.next_link_id++;
  link.local_port = port;
  link.peer = peer;
  link.remote_channel = channel;
  const uint64_t id = link.id;
  ctx.links.spp[port] = std::move(link);
  ConnectAcl(ctx, peer, true, [&ctx, id, peer, channel](uint8_t status) {
    if (ctx.links.FindById(id) == nullptr) return;
    if (status != proto::status::kSuccess) return FailOutgoing(ctx, id);
    ctx.After(ctx.config.timing.rfcomm, [&ctx, id, peer, channel] {
      SppLink* pending = ctx.links.FindById(id);
      if (pending == nullptr) return;
      const RemoteDevice* device = ctx.Reachable(peer);
      const RemoteService* service = device ? device->ServiceOnChannel(channel) : nullptr;
      if (service == nullptr || !OpenLink(ctx, *pending, *service)) return FailOutgoing(ctx, id);
      ctx.Indicate(Opcode::SPP_LINK_ESTABLISHED,
                   LinkEvent(proto::status::kSuccess, peer, pending->local_port, channel));
      pending->behaviour->OnOpened(*pending->end);
    });
  });
}

std::string StartIncomingLink(ModuleContext& ctx, const proto::BdAddress& peer, uint8_t port,
                              uint8_t channel) {
  if (!ctx.radio_ready()) return "the module is not in Bluetooth operation";
  const RemoteDevice* device = ctx.Reachable(peer);
  if (device == nullptr) return "no device " + proto::FormatBdAddress(peer) + " in range";
  if (device->ServiceOnChannel(channel) == nullptr) {
    return fmt::format("{} has no service on channel {}", proto::FormatBdAddress(peer), channel);
  }
  if (port < 1 || port > kMaxLocalPort) return fmt::format("local port {} out of range", port);
  if (!ctx.settings.PortOpen(port)) return fmt::format("local port {} is not open", port);
  if (ctx.settings.connectable == 0) return "the module is not connectable";
  if (ctx.links.Find(port) != nullptr) return fmt::format("local port {} is busy", port);
  SppLink link;
  link.id = ctx.links.next_link_id++;
  link.local_port = port;
  link.peer = peer;
  link.remote_channel = channel;
  link.incoming = true;
  const uint64_t id = link.id;
  ctx.links.spp[port] = std::move(link);
  ConnectAcl(ctx, peer, true, [&ctx, id, peer, channel](uint8_t status) {
    SppLink* pending = ctx.links.FindById(id);
    if (pending == nullptr) return;
    if (status != proto::status::kSuccess) {
      ctx.Note(fmt::format("incoming link from {} failed, status 0x{:02X}",
                           proto::FormatBdAddress(peer), status));
      ctx.links.spp.erase(pending->local_port);
      return ReleaseAclIfUnused(ctx, peer, proto::status::kLocalHostTerminated);
    }
    ctx.After(ctx.config.timing.rfcomm, [&ctx, id, peer, channel] {
      SppLink* opening = ctx.links.FindById(id);
      if (opening == nullptr) return;
      const RemoteDevice* dev = ctx.Reachable(peer);
      const RemoteService* service = dev ? dev->ServiceOnChannel(channel) : nullptr;
      if (service == nullptr || !OpenLink(ctx, *opening, *service)) {
        ctx.links.spp.erase(opening->local_port);
        return ReleaseAclIfUnused(ctx, peer, proto::status::kLocalHostTerminated);
      }
      proto::PayloadBuilder p;
      p.Address(peer).U8(opening->local_port).U8(channel);
      ctx.Indicate(Opcode::SPP_INCOMMING_LINK_ESTABLISHED, p);
      opening->behaviour->OnOpened(*opening->end);
    });
  });
  return "";
}

void ReleaseLink(ModuleContext& ctx, uint8_t port, uint8_t reason) {
  SppLink* link = ctx.links.Find(port);
  if (link == nullptr) return;
  const bool was_open = link->open;
  const proto::BdAddress peer = link->peer;
  if (link->behaviour) link->behaviour->OnClosed();
  ctx.links.spp.erase(port);
  if (ctx.links.transparent_port == port) {
    ctx.links.transparent_port.reset();
    ctx.SendBreak();
  }
  if (was_open) {
    proto::PayloadBuilder p;
    p.U8(reason).U8(port).Address(peer);
    ctx.Indicate(Opcode::SPP_LINK_RELEASED, p);
  }
  ReleaseAclIfUnused(ctx, peer, reason);
}

void DropDevice(ModuleContext& ctx, const proto::BdAddress& peer) {
  if (RemoteDevice* device = ctx.FindDevice(peer)) device->present = false;
  std::vector<uint8_t> ports;
  for (const auto& [port, link] : ctx.links.spp) {
    if (link.peer == peer && link.open) ports.push_back(port);
  }
  for (const uint8_t port : ports) ReleaseLink(ctx, port, proto::status::kConnectionTimeout);
  if (ctx.links.sdap_up && ctx.links.sdap_peer == peer) {
    ctx.links.sdap_peer.reset();
    ctx.links.sdap_up = false;
    proto::PayloadBuilder p;
    p.U8(proto::status::kConnectionTimeout);
    ctx.Indicate(Opcode::SDAP_CONNECTION_LOST, p);
  }
  ReleaseAclIfUnused(ctx, peer, proto::status::kConnectionTimeout);
}

uint8_t HostData(ModuleContext& ctx, uint8_t port, std::span<const uint8_t> bytes) {
  SppLink* link = ctx.links.FindOpen(port);
  if (link == nullptr) return proto::status::kNoActiveLink;
  return link->behaviour->OnData(*link->end, bytes);
}

void RemoteData(ModuleContext& ctx, uint64_t link_id, std::span<const uint8_t> bytes) {
  const SppLink* link = ctx.links.FindById(link_id);
  if (link == nullptr || !link->open || bytes.empty()) return;
  if (ctx.handling_request) {
    // After the confirm of the request being handled, as the air would have it.
    ctx.After(platform::Millis{0},
              [&ctx, link_id, copy = std::vector<uint8_t>(bytes.begin(), bytes.end())] {
                RemoteData(ctx, link_id, copy);
              });
    return;
  }
  if (ctx.links.transparent_port == link->local_port) {
    ctx.SendRaw(bytes);
    return;
  }
  for (std::size_t at = 0; at < bytes.size(); at += kMaxIncomingData) {
    const std::size_t n = std::min(kMaxIncomingData, bytes.size() - at);
    proto::PayloadBuilder p;
    p.U8(link->local_port).U16(static_cast<uint16_t>(n)).Bytes(bytes.subspan(at, n));
    ctx.Indicate(Opcode::SPP_INCOMING_DATA, p);
  }
}

void LeaveTransparentMode(ModuleContext& ctx) {
  if (!ctx.links.transparent_port) return;
  const uint8_t port = *ctx.links.transparent_port;
  ctx.links.transparent_port.reset();
  ctx.SendBreak();
  proto::PayloadBuilder p;
  p.U8(port);
  ctx.Indicate(Opcode::SPP_TRANSPARENT_MODE, p);
}

void OpenAudio(ModuleContext& ctx, const proto::BdAddress& peer) {
  if (const auto failure = ctx.faults.FailAudio()) {
    proto::PayloadBuilder p;
    p.U8(*failure).Address(peer);
    ctx.Indicate(Opcode::GAP_ESTABLISH_SCO_LINK, p);
    return;
  }
  ctx.links.sco_peer = peer;
  proto::PayloadBuilder p;
  p.U8(proto::status::kSuccess).Address(peer);
  ctx.Indicate(Opcode::GAP_ESTABLISH_SCO_LINK, p);
  for (auto& [port, link] : ctx.links.spp) {
    if (link.open && link.peer == peer) link.behaviour->OnAudio(*link.end, true);
  }
}

void CloseAudio(ModuleContext& ctx, uint8_t reason, bool indicate) {
  if (!ctx.links.sco_peer) return;
  const proto::BdAddress peer = *ctx.links.sco_peer;
  ctx.links.sco_peer.reset();
  if (indicate) {
    proto::PayloadBuilder p;
    p.U8(proto::status::kSuccess).U8(reason);
    ctx.Indicate(Opcode::GAP_RELEASE_SCO_LINK, p);
  }
  for (auto& [port, link] : ctx.links.spp) {
    if (link.open && link.peer == peer) link.behaviour->OnAudio(*link.end, false);
  }
}

}  // namespace tarvo::sim
