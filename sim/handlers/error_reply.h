#pragma once
// The confirm of a request that failed: the status, and the rest of the opcode's usual layout
// filled from the request or with zeros, so that a host reading the usual offsets never reads past
// the payload (a browse failure still carries the UUID at bytes 4-5 and a port at byte 6).

#include <cstdint>
#include <span>
#include <vector>

namespace tarvo::sim {

std::vector<uint8_t> FailurePayload(uint8_t opcode, uint8_t status,
                                    std::span<const uint8_t> request);

}  // namespace tarvo::sim
