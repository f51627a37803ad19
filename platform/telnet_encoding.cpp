#include "platform/telnet_encoding.h"

#include <algorithm>

#include "platform/telnet_codes.h"

namespace tarvo::platform::telnet {

void AppendEscaped(std::vector<uint8_t>& out, std::span<const uint8_t> bytes) {
  auto rest = bytes.begin();
  while (rest != bytes.end()) {
    // Copy up to and including the next IAC in one go, then double it.
    const auto iac = std::find(rest, bytes.end(), kIac);
    if (iac == bytes.end()) {
      out.insert(out.end(), rest, iac);
      break;
    }
    out.insert(out.end(), rest, iac + 1);
    out.push_back(kIac);
    rest = iac + 1;
  }
}

void AppendSubnegotiation(std::vector<uint8_t>& out, uint8_t option,
                          std::span<const uint8_t> payload) {
  out.insert(out.end(), {kIac, kSb, option});
  AppendEscaped(out, payload);
  out.insert(out.end(), {kIac, kSe});
}

}  // namespace tarvo::platform::telnet
