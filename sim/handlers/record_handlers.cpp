// The module's own service records: store, enable, delete. Records take the first free of the
// kRecordSlots slots; the slot number is the record number ENABLE_SDP_RECORD uses.
#include "proto/status_codes.h"
#include "sim/handlers/handler_views.h"
#include "sim/handlers/handlers.h"
#include "sim/handlers/sdp_element.h"

namespace tarvo::sim {
namespace {

using proto::Opcode;

void StoreInFreeSlot(SettingsView& view, const Request& r, std::vector<uint8_t> record) {
  auto& slots = view.settings.records;
  for (std::size_t slot = 0; slot < slots.size(); ++slot) {
    if (slots[slot].used()) continue;
    slots[slot].bytes = std::move(record);
    slots[slot].enabled = false;
    proto::PayloadBuilder p;
    p.U8(proto::status::kSuccess).U8(static_cast<uint8_t>(slot));
    return view.reply.Confirm(r.opcode, p.bytes());
  }
  view.reply.Fail(r, proto::status::kMemoryFull);
}

// Payload: local port, authentication flags, encryption flags, record length R (16 bits), the R
// bytes of attributes. Confirm: status, record number.
void StoreSdpRecord(SettingsView& view, const Request& r) {
  const auto& p = r.payload;
  if (p.size() < 5 || p[0] < 1 || p[0] > kMaxLocalPort || proto::U16At(p, 3) != p.size() - 5 ||
      !IsValidAttributeList(p.subspan(5))) {
    return view.reply.Fail(r, proto::status::kInvalidParameter);
  }
  StoreInFreeSlot(view, r, std::vector<uint8_t>(p.begin(), p.end()));
}

// The profile stores: payload local port, optionally followed by the service name.
template <uint16_t kUuid>
void StoreProfileRecord(SettingsView& view, const Request& r) {
  static constexpr const char* kNames[] = {"Serial Port", "Dial-up Networking", "Fax",
                                           "Object Push", "File Transfer",      "Synchronization"};
  if (r.payload.empty() || r.payload[0] < 1 || r.payload[0] > kMaxLocalPort ||
      r.payload.size() > 64) {
    return view.reply.Fail(r, proto::status::kInvalidParameter);
  }
  const std::size_t kind = r.opcode - +Opcode::STORE_SPP_RECORD;
  const std::string name = r.payload.size() > 1
                               ? std::string(r.payload.begin() + 1, r.payload.end())
                               : std::string(kNames[kind]);
  StoreInFreeSlot(view, r, BuildServiceRecord(r.payload[0], kUuid, name));
}

// Payload: flag (0 or 1), record number. Confirm: status, record number.
void EnableSdpRecord(SettingsView& view, const Request& r) {
  if (r.payload.size() != 2 || r.payload[0] > 1 || r.payload[1] >= kRecordSlots ||
      !view.settings.records[r.payload[1]].used()) {
    return view.reply.Fail(r, proto::status::kInvalidParameter);
  }
  view.settings.records[r.payload[1]].enabled = r.payload[0] == 1;
  proto::PayloadBuilder p;
  p.U8(proto::status::kSuccess).U8(r.payload[1]);
  view.reply.Confirm(Opcode::ENABLE_SDP_RECORD, p);
}

void DeleteSdpRecords(SettingsView& view, const Request& r) {
  for (auto& slot : view.settings.records) slot = ServiceRecordSlot{};
  view.reply.ConfirmOk(r);
}

}  // namespace

void AddRecordHandlers(HandlerTable& t) {
  t[+Opcode::STORE_SDP_RECORD] = Via<StoreSdpRecord>;
  t[+Opcode::STORE_SPP_RECORD] = Via<StoreProfileRecord<0x1101>>;
  t[+Opcode::STORE_DUN_RECORD] = Via<StoreProfileRecord<0x1103>>;
  t[+Opcode::STORE_FAX_RECORD] = Via<StoreProfileRecord<0x1111>>;
  t[+Opcode::STORE_OPP_RECORD] = Via<StoreProfileRecord<0x1105>>;
  t[+Opcode::STORE_FTP_RECORD] = Via<StoreProfileRecord<0x1106>>;
  t[+Opcode::STORE_SYNC_RECORD] = Via<StoreProfileRecord<0x1104>>;
  t[+Opcode::ENABLE_SDP_RECORD] = Via<EnableSdpRecord>;
  t[+Opcode::DELETE_SDP_RECORDS] = Via<DeleteSdpRecords>;
}

}  // namespace tarvo::sim
