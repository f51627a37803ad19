#pragma once
// ACL links and pairing: paging a remote device, ending the link when nothing uses it any more, and
// the PIN exchange with the host.

#include <cstdint>
#include <functional>
#include <string>

#include "sim/model/module_context.h"

namespace tarvo::sim {

/// Brings up the ACL link to `peer` unless it is up, pairing first when `authenticate`; then calls
/// `done` with 0, kPageTimeout or kAuthenticationFailure. A new link is announced with
/// GAP_ACL_ESTABLISHED (status at byte 6), a failed one too.
void ConnectAcl(ModuleContext& ctx, const proto::BdAddress& peer, bool authenticate,
                std::function<void(uint8_t)> done);
/// Ends the ACL link to `peer` (GAP_ACL_TERMINATED) when nothing uses it any more.
void ReleaseAclIfUnused(ModuleContext& ctx, const proto::BdAddress& peer, uint8_t reason);

/// Pairs with `peer`: done(true) at once when the device wants no PIN or is paired; otherwise the
/// fixed PIN, or else the host's answer to a GAP_GET_PIN indication, must match the device's PIN.
void Authenticate(ModuleContext& ctx, const proto::BdAddress& peer, std::function<void(bool)> done);
/// The host's GAP_GET_PIN request; false when no PIN was asked for that device.
bool AnswerPin(ModuleContext& ctx, const proto::BdAddress& peer, const std::string& pin);

}  // namespace tarvo::sim
