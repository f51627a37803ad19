#pragma once
// The module's serial port link procedures, shared by the request handlers and the control commands
// that play the remote side: links in both directions, their data, their end, a device going out of
// range, transparent mode and the audio link.

#include <cstdint>
#include <functional>
#include <span>
#include <string>

#include "sim/model/acl_ops.h"
#include "sim/model/module_context.h"

namespace tarvo::sim {

/// Sets up a link from local `port` to `channel` of `peer` (its confirm has gone out) and reports
/// the outcome with SPP_LINK_ESTABLISHED.
void StartOutgoingLink(ModuleContext& ctx, uint8_t port, const proto::BdAddress& peer,
                       uint8_t channel);
/// A remote device opens a link to local `port`, using its service on `channel`. Returns "" when
/// the attempt starts, else why it cannot.
std::string StartIncomingLink(ModuleContext& ctx, const proto::BdAddress& peer, uint8_t port,
                              uint8_t channel);
/// The link on `port` is gone (SPP_LINK_RELEASED with `reason`); in transparent mode the module
/// sends a break first.
void ReleaseLink(ModuleContext& ctx, uint8_t port, uint8_t reason);
/// `peer` goes out of range: its links, SDAP and ACL links end with "connection timeout".
void DropDevice(ModuleContext& ctx, const proto::BdAddress& peer);

/// Host data for the link on `port`; returns the confirm status (kNoActiveLink without a link).
uint8_t HostData(ModuleContext& ctx, uint8_t port, std::span<const uint8_t> bytes);
/// Remote data for the host: SPP_INCOMING_DATA frames of at most 330 bytes, or raw bytes in
/// transparent mode.
void RemoteData(ModuleContext& ctx, uint64_t link_id, std::span<const uint8_t> bytes);
/// Leaves transparent mode: a break, then the SPP_TRANSPARENT_MODE indication.
void LeaveTransparentMode(ModuleContext& ctx);

/// The audio link to `peer` is up (GAP_ESTABLISH_SCO_LINK indication).
void OpenAudio(ModuleContext& ctx, const proto::BdAddress& peer);
/// The audio link ends; `indicate`: with a GAP_RELEASE_SCO_LINK indication.
void CloseAudio(ModuleContext& ctx, uint8_t reason, bool indicate);

}  // namespace tarvo::sim
