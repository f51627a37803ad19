#pragma once
// LinkState: the module's radio side at run time: serial port links, ACL links, the SDAP and SCO
// links, transparent mode, pairing. None of it survives a restart except the pairings.

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

#include "proto/bd_address.h"
#include "sim/model/scheduler.h"
#include "sim/remotes/remote_behaviour.h"

namespace tarvo::sim {

struct SppLink {
  SppLink() = default;
  SppLink(SppLink&&) = default;
  SppLink& operator=(SppLink&&) = default;
  ~SppLink() {
    // The behaviour goes before its view of the link.
    behaviour.reset();
  }

  uint64_t id = 0;
  uint8_t local_port = 0;
  proto::BdAddress peer{};
  uint8_t remote_channel = 0;
  bool incoming = false;
  bool open = false;  // false while it is being set up
  std::unique_ptr<RemoteBehaviour> behaviour;
  std::unique_ptr<RemoteLink> end;  // the behaviour's view of the link
};

/// A PIN the module asked the host for (GAP_GET_PIN indication).
struct PinRequest {
  proto::BdAddress peer{};
  std::function<void(const std::string& pin)> answer;  // "" when no answer came
  Scheduler::Id timeout = 0;
};

struct DefaultConnection {
  proto::BdAddress peer{};
  uint8_t remote_channel = 0;
};

struct LinkState {
  std::map<uint8_t, SppLink> spp;  // by local port
  std::set<proto::BdAddress> acl;
  std::set<proto::BdAddress> paging;          // pages under way
  std::optional<proto::BdAddress> sdap_peer;  // set while connecting and while connected
  bool sdap_up = false;
  std::optional<proto::BdAddress> sco_peer;
  std::optional<uint8_t> transparent_port;
  std::optional<PinRequest> pin_request;
  std::map<proto::BdAddress, uint8_t> power_mode;  // 0 active, 1 hold, 2 sniff, 3 park
  std::map<proto::BdAddress, uint16_t> link_policy;
  std::map<uint8_t, std::vector<uint8_t>> port_config;
  std::map<uint8_t, DefaultConnection> default_connections;
  std::map<uint8_t, uint16_t> link_timeout;
  uint64_t next_link_id = 1;

  SppLink* Find(uint8_t port) {
    auto found = spp.find(port);
    return found == spp.end() ? nullptr : &found->second;
  }
  SppLink* FindOpen(uint8_t port) {
    SppLink* link = Find(port);
    return link != nullptr && link->open ? link : nullptr;
  }
  SppLink* FindById(uint64_t id) {
    for (auto& [port, link] : spp) {
      if (link.id == id) return &link;
    }
    return nullptr;
  }
  std::size_t OpenLinks() const {
    std::size_t n = 0;
    for (const auto& [port, link] : spp) n += link.open ? 1 : 0;
    return n;
  }
  /// Something still needs the ACL link to `peer`.
  bool Uses(const proto::BdAddress& peer) const {
    for (const auto& [port, link] : spp) {
      if (link.peer == peer) return true;
    }
    return sdap_peer == peer || paging.count(peer) != 0;
  }
};

struct InquiryState {
  bool running = false;
  Scheduler::Id end_timer = 0;
  uint8_t found = 0;
  uint8_t limit = 0;  // 0: no limit
};

}  // namespace tarvo::sim
