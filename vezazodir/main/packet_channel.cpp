#include "vezazodir/main/packet_channel.h"

#include <algorithm>

#include "proto/frame.h"
#include "proto/opcodes.h"

namespace tarvo::vezazodir {

bool PacketChannel::SendPacket(std::span<const uint8_t> bytes) {
  const std::span<uint8_t> slot = port_.ReserveTransmit(bytes.size());
  if (slot.data() == nullptr) {
    dialogs_.ShowMessage("Could not allocate packet", "Error", platform::MessageIcon::kError);
    return false;
  }
  std::copy(bytes.begin(), bytes.end(), slot.begin());
  log_.LogTx(bytes);  // the line is written before the bytes reach the line
  port_.CommitTransmit();
  ++queued_;
  return true;
}

void PacketChannel::DrainReceived() {
  port_.ResetRxNotification();
  QueueItem item;
  while (port_.UartIsOpen() && port_.TakeReceived(item)) {
    log_.LogRx(item.bytes, item.kind);
    if (item.kind != proto::ItemKind::kFrame) continue;
    const auto frame = proto::ParseFrame(item.bytes);
    if (!frame || frame->type != static_cast<uint8_t>(proto::PacketType::kConfirm)) continue;
    if (frame->opcode == +proto::Opcode::WRITE_ROM_PATCH && patch_confirm_ &&
        !frame->payload.empty()) {
      patch_confirm_(frame->payload[0]);
    } else if (frame->opcode == +proto::Opcode::READ_NVS && nvs_confirm_) {
      nvs_confirm_(frame->payload);
    }
  }
}

bool PacketChannel::ClosePortLost() {
  if (!port_.UartIsOpen() || !port_.Lost()) return false;
  DrainReceived();
  port_.UartClose();
  return true;
}

void PacketChannel::ReportPortLost() {
  dialogs_.ShowMessage(std::string(kPortLostMessage) + port_.LostReason(), "Transport error",
                       platform::MessageIcon::kError);
}

}  // namespace tarvo::vezazodir
