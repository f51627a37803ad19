#include "platform/telnet_negotiation.h"

#include "platform/telnet_codes.h"

namespace tarvo::platform {

using namespace telnet;

namespace {

void Append(std::vector<uint8_t>& out, uint8_t verb, uint8_t option) {
  out.insert(out.end(), {kIac, verb, option});
}

}  // namespace

TelnetNegotiation::TelnetNegotiation(std::initializer_list<uint8_t> local,
                                     std::initializer_list<uint8_t> remote) {
  for (const uint8_t option : local) local_ok_.set(option);
  for (const uint8_t option : remote) remote_ok_.set(option);
}

void TelnetNegotiation::OfferLocal(uint8_t option, std::vector<uint8_t>& out) {
  if (local_on_[option] || local_asked_[option]) return;
  local_asked_.set(option);
  Append(out, kWill, option);
}

void TelnetNegotiation::RequestRemote(uint8_t option, std::vector<uint8_t>& out) {
  if (remote_on_[option] || remote_asked_[option]) return;
  remote_asked_.set(option);
  Append(out, kDo, option);
}

void TelnetNegotiation::OnNegotiation(uint8_t verb, uint8_t option, std::vector<uint8_t>& out) {
  switch (verb) {
    case kDo:
      if (!local_ok_[option]) {
        Append(out, kWont, option);  // never on, so this answer cannot start a loop
      } else if (!local_on_[option]) {
        local_on_.set(option);
        local_refused_.reset(option);
        if (!local_asked_[option]) Append(out, kWill, option);
      }
      local_asked_.reset(option);
      break;
    case kDont:
      if (local_asked_[option]) local_refused_.set(option);
      if (local_on_[option]) {
        local_on_.reset(option);
        if (!local_asked_[option]) Append(out, kWont, option);
      }
      local_asked_.reset(option);
      break;
    case kWill:
      if (!remote_ok_[option]) {
        Append(out, kDont, option);
      } else if (!remote_on_[option]) {
        remote_on_.set(option);
        if (!remote_asked_[option]) Append(out, kDo, option);
      }
      remote_asked_.reset(option);
      break;
    case kWont:
      if (remote_on_[option]) {
        remote_on_.reset(option);
        if (!remote_asked_[option]) Append(out, kDont, option);
      }
      remote_asked_.reset(option);
      break;
    default: break;
  }
}

}  // namespace tarvo::platform
