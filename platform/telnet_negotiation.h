#pragma once
// TelnetNegotiation: the option states of one end of a telnet connection and the answers to the
// peer's WILL/WONT/DO/DONT (RFC 854). An end answers only when a state changes, so two ends never
// loop; an option this end does not support is always refused.
//
// "Local" options are those this end performs (it says WILL), "remote" ones those it asks the peer
// to perform (it says DO). Pure: the bytes to send are appended to a caller's buffer.

#include <bitset>
#include <cstdint>
#include <initializer_list>
#include <vector>

namespace tarvo::platform {

class TelnetNegotiation {
 public:
  TelnetNegotiation(std::initializer_list<uint8_t> local, std::initializer_list<uint8_t> remote);

  /// Offers to perform `option` (IAC WILL), unless it is on already or offered.
  void OfferLocal(uint8_t option, std::vector<uint8_t>& out);
  /// Asks the peer to perform `option` (IAC DO), unless it is on already or asked.
  void RequestRemote(uint8_t option, std::vector<uint8_t>& out);
  /// Takes the peer's `verb` for `option` and appends the answer, if one is due.
  void OnNegotiation(uint8_t verb, uint8_t option, std::vector<uint8_t>& out);

  bool LocalEnabled(uint8_t option) const { return local_on_[option]; }
  bool RemoteEnabled(uint8_t option) const { return remote_on_[option]; }
  /// The peer answered DONT to this end's offer of `option`.
  bool LocalRefused(uint8_t option) const { return local_refused_[option]; }

 private:
  std::bitset<256> local_ok_, remote_ok_;
  std::bitset<256> local_on_, remote_on_;
  std::bitset<256> local_asked_, remote_asked_;
  std::bitset<256> local_refused_;
};

}  // namespace tarvo::platform
