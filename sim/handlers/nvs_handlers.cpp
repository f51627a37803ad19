// Reading and writing the module's 8192-byte NVS.
#include <algorithm>

#include "proto/payload_reader.h"
#include "proto/status_codes.h"
#include "sim/handlers/handler_views.h"
#include "sim/handlers/handlers.h"

namespace tarvo::sim {
namespace {

using proto::Opcode;

// Payload: address (16 bits), count N (8 bits). Confirm: status, address, N, the N bytes.
void ReadNvs(StoreView& view, const Request& r) {
  proto::PayloadReader in(r.payload);
  const auto address_field = in.U16();
  const auto count_field = in.U8();
  if (r.payload.size() != 3 || !count_field)
    return view.reply.Fail(r, proto::status::kInvalidParameter);
  const uint16_t address = *address_field;
  const uint8_t count = *count_field;
  if (std::size_t{address} + count > kNvsSize)
    return view.reply.Fail(r, proto::status::kInvalidParameter);
  std::vector<uint8_t> reply(4 + std::size_t{count});
  reply[0] = proto::status::kSuccess;
  reply[1] = r.payload[0];
  reply[2] = r.payload[1];
  reply[3] = count;
  std::copy_n(view.nvs.begin() + address, count, reply.begin() + 4);
  view.reply.Confirm(+Opcode::READ_NVS, reply);
}

// Payload: address, count N, the N bytes. Confirm: status, address, N. The settings follow what
// was written.
void WriteNvs(StoreView& view, const Request& r) {
  proto::PayloadReader in(r.payload);
  const auto address_field = in.U16();
  const auto count_field = in.U8();
  if (!count_field || *count_field != in.remaining()) {
    return view.reply.Fail(r, proto::status::kInvalidParameter);
  }
  const uint16_t address = *address_field;
  const uint8_t count = *count_field;
  if (std::size_t{address} + count > kNvsSize)
    return view.reply.Fail(r, proto::status::kInvalidParameter);
  std::copy(r.payload.begin() + 3, r.payload.end(), view.nvs.begin() + address);
  view.AdoptNvs();
  proto::PayloadBuilder p;
  p.U8(proto::status::kSuccess).U16(address).U8(count);
  view.reply.Confirm(Opcode::WRITE_NVS, p);
}

}  // namespace

void AddNvsHandlers(HandlerTable& t) {
  t[+Opcode::READ_NVS] = Via<ReadNvs>;
  t[+Opcode::WRITE_NVS] = Via<WriteNvs>;
}

}  // namespace tarvo::sim
