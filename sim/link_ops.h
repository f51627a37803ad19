#pragma once
// The module's link procedures, shared by the request handlers and the control commands that play
// the remote side: paging and pairing, serial port links in both directions, their data, their end,
// a device going out of range, and the audio link.

#include <cstdint>
#include <functional>
#include <span>
#include <string>

#include "sim/module_context.h"

namespace tarvo::sim {

/// Brings up the ACL link to `peer` unless it is up, pairing first when `authenticate`; then calls
/// `done` with 0, kPageTimeout or kAuthenticationFailure. A new link is announced with
/// GAP_ACL_ESTABLISHED (status at byte 6), a failed one too.
void ConnectAcl(ModuleContext& ctx, const BdAddress& peer, bool authenticate,
                std::function<void(uint8_t)> done);
/// Ends the ACL link to `peer` (GAP_ACL_TERMINATED) when nothing uses it any more.
void ReleaseAclIfUnused(ModuleContext& ctx, const BdAddress& peer, uint8_t reason);

/// Pairs with `peer`: done(true) at once when the device wants no PIN or is paired; otherwise the
/// fixed PIN, or else the host's answer to a GAP_GET_PIN indication, must match the device's PIN.
void Authenticate(ModuleContext& ctx, const BdAddress& peer, std::function<void(bool)> done);
/// The host's GAP_GET_PIN request; false when no PIN was asked for that device.
bool AnswerPin(ModuleContext& ctx, const BdAddress& peer, const std::string& pin);

/// Sets up a link from local `port` to `channel` of `peer` (its confirm has gone out) and reports
/// the outcome with SPP_LINK_ESTABLISHED.
void StartOutgoingLink(ModuleContext& ctx, uint8_t port, const BdAddress& peer, uint8_t channel);
/// A remote device opens a link to local `port`, using its service on `channel`. Returns "" when
/// the attempt starts, else why it cannot.
std::string StartIncomingLink(ModuleContext& ctx, const BdAddress& peer, uint8_t port,
                              uint8_t channel);
/// The link on `port` is gone (SPP_LINK_RELEASED with `reason`); in transparent mode the module
/// sends a break first.
void ReleaseLink(ModuleContext& ctx, uint8_t port, uint8_t reason);
/// `peer` goes out of range: its links, SDAP and ACL links end with "connection timeout".
void DropDevice(ModuleContext& ctx, const BdAddress& peer);

/// Host data for the link on `port`; returns the confirm status (kNoActiveLink without a link).
uint8_t HostData(ModuleContext& ctx, uint8_t port, std::span<const uint8_t> bytes);
/// Remote data for the host: SPP_INCOMING_DATA frames of at most 330 bytes, or raw bytes in
/// transparent mode.
void RemoteData(ModuleContext& ctx, uint64_t link_id, std::span<const uint8_t> bytes);
/// Leaves transparent mode: a break, then the SPP_TRANSPARENT_MODE indication.
void LeaveTransparentMode(ModuleContext& ctx);

/// The audio link to `peer` is up (GAP_ESTABLISH_SCO_LINK indication).
void OpenAudio(ModuleContext& ctx, const BdAddress& peer);
/// The audio link ends; `indicate`: with a GAP_RELEASE_SCO_LINK indication.
void CloseAudio(ModuleContext& ctx, uint8_t reason, bool indicate);

}  // namespace tarvo::sim
