#pragma once
// Replies: how the module answers the host, as the request handlers see it. ModuleContext is the
// one implementation; a handler that answers and touches nothing else of the module's inside needs
// no more than this (see sim/handlers/handler_views.h).

#include <cstdint>
#include <span>

#include "proto/opcodes.h"
#include "proto/payload_builder.h"
#include "proto/status_codes.h"

namespace tarvo::sim {

/// A request being handled; the payload is valid only during the handler call.
struct Request {
  uint8_t opcode = 0;
  std::span<const uint8_t> payload;
};

class Replies {
 public:
  virtual ~Replies() = default;

  virtual void Confirm(uint8_t opcode, std::span<const uint8_t> payload) = 0;
  virtual void Indicate(uint8_t opcode, std::span<const uint8_t> payload) = 0;
  /// A confirm with `status` and the opcode's failure layout.
  virtual void Fail(const Request& request, uint8_t status) = 0;

  void Confirm(proto::Opcode opcode, const proto::PayloadBuilder& payload) {
    Confirm(+opcode, payload.bytes());
  }
  void Indicate(proto::Opcode opcode, const proto::PayloadBuilder& payload) {
    Indicate(+opcode, payload.bytes());
  }
  /// Confirms `request` with status 0 and nothing else.
  void ConfirmOk(const Request& request) {
    const uint8_t ok = proto::status::kSuccess;
    Confirm(request.opcode, std::span<const uint8_t>(&ok, 1));
  }
};

}  // namespace tarvo::sim
