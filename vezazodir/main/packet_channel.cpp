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
  if (draining_) {
    drain_again_ = true;
    return;
  }
  draining_ = true;
  do {
    drain_again_ = false;
    DrainOnce();
  } while (drain_again_);
  draining_ = false;
  if (lost_after_drain_) {
    lost_after_drain_ = false;
    if (on_lost_after_drain_) on_lost_after_drain_();
  }
}

void PacketChannel::DrainOnce() {
  port_.ResetRxNotification();
  QueueItem item;
  while (port_.UartIsOpen() && port_.TakeReceived(item)) {
    log_.LogRx(item.bytes, item.kind);
    if (item.kind != proto::ItemKind::kFrame) continue;
    const auto frame = proto::ParseFrame(item.bytes);
    if (!frame || frame->type != static_cast<uint8_t>(proto::PacketType::kConfirm)) continue;
    confirms_.Dispatch(frame->opcode, std::span<const uint8_t>(frame->payload));
  }
}

bool PacketChannel::ClosePortLost() {
  if (!port_.UartIsOpen() || !port_.Lost()) return false;
  // A lost port drains what is left before it closes, so it waits for a drain in progress (a
  // message box shown during a drain runs a nested event loop that delivers the loss).
  if (draining_) {
    lost_after_drain_ = true;
    return false;
  }
  DrainReceived();
  port_.UartClose();
  return true;
}

void PacketChannel::ReportPortLost() {
  dialogs_.ShowMessage(std::string(kPortLostMessage) + port_.LostReason(), "Transport error",
                       platform::MessageIcon::kError);
}

}  // namespace tarvo::vezazodir
