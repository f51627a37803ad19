#include "vezazodir/tools/eeprom_reader.h"

#include <algorithm>

#include "proto/opcodes.h"

namespace tarvo::vezazodir {
namespace {

constexpr std::size_t kConfirmHeaderSize = 4;  // status, address (2), count
constexpr uint32_t kLastFullBlockStart = kEepromSize - kEepromBlockSize - 1;  // 7951

}  // namespace

std::array<uint8_t, kReadNvsFrameSize> MakeReadNvsRequest(uint16_t address, uint8_t count) {
  const uint8_t payload[] = {static_cast<uint8_t>(address & 0xFF),
                             static_cast<uint8_t>(address >> 8), count};
  std::array<uint8_t, kReadNvsFrameSize> frame{};
  proto::BuildFrame(static_cast<uint8_t>(proto::PacketType::kRequest), +proto::Opcode::READ_NVS,
                    payload, frame);
  return frame;
}

EepromReader::EepromReader(SendPacketFunction send, platform::TimerFactory& timers,
                           platform::UserDialogs& dialogs)
    : send_(std::move(send)),
      dialogs_(dialogs),
      timer_(timers.CreateTimer([this] { OnTimeout(); })) {}

EepromReader::~EepromReader() = default;

void EepromReader::Start() {
  timer_->Stop();
  refresh_enabled_ = false;
  lines_.clear();
  progress_ = 0;
  state_ = EepromState::kReading;
  Changed();
  Request(0);
}

void EepromReader::Request(uint32_t address) {
  const uint32_t count = address > kLastFullBlockStart ? kEepromSize - address : kEepromBlockSize;
  const auto frame =
      MakeReadNvsRequest(static_cast<uint16_t>(address), static_cast<uint8_t>(count));
  // A request that could not be queued gets no confirm: waiting for one would leave "Refresh"
  // disabled for good. SendPacket has told the user.
  if (!send_(frame)) return Stop(EepromState::kFailed);
  timer_->Start(kEepromTimeout, false);
}

void EepromReader::OnConfirm(std::span<const uint8_t> payload) {
  if (!timer_->IsActive()) return;  // no read waits for it
  timer_->Stop();
  // The count byte is only believed as far as the payload holds bytes.
  const std::size_t held =
      payload.size() > kConfirmHeaderSize ? payload.size() - kConfirmHeaderSize : 0;
  const std::size_t count =
      payload.size() >= kConfirmHeaderSize ? std::min<std::size_t>(payload[3], held) : 0;
  if (count == 0 || payload[0] != 0) {
    dialogs_.ShowMessage(kEepromFailedText, kPlainMessageCaption, platform::MessageIcon::kNone);
    return Stop(EepromState::kFailed);
  }
  const uint32_t address = payload[1] | (uint32_t{payload[2]} << 8);
  if ((address & 0xF) != 0) {
    dialogs_.ShowMessage(kEepromMisalignedText, kPlainMessageCaption, platform::MessageIcon::kNone);
  }
  const std::size_t first_new = lines_.size();
  AppendDumpLines(lines_, address, payload.subspan(kConfirmHeaderSize, count));
  if (lines_added_) {
    lines_added_(std::span<const std::string>(lines_).subspan(first_new));
  }
  const uint32_t next = address + static_cast<uint32_t>(count);
  progress_ = std::min(next, kEepromSize);
  if (next >= kEepromSize) return Stop(EepromState::kComplete);
  Changed();
  Request(next);
}

void EepromReader::OnTimeout() {
  timer_->Stop();
  if (state_ == EepromState::kReading) Stop(EepromState::kTimedOut);
}

void EepromReader::Stop(EepromState state) {
  timer_->Stop();
  state_ = state;
  refresh_enabled_ = true;
  Changed();
}

void EepromReader::Close() {
  timer_->Stop();
  if (state_ == EepromState::kReading) state_ = EepromState::kIdle;
  refresh_enabled_ = true;
}

void EepromReader::Changed() {
  if (changed_) changed_();
}

}  // namespace tarvo::vezazodir
