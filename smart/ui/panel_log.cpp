#include "smart/ui/panel_log.h"

#include <algorithm>

#include <fmt/format.h>

#include "proto/frame.h"
#include "proto/hex_text.h"
#include "proto/opcodes.h"

namespace tarvo::smart {
namespace {

constexpr platform::MessageIcon kNoIcon = platform::MessageIcon::kNone;

void AppendPairs(std::string& out, std::span<const uint8_t> bytes) {
  if (bytes.empty()) return;
  out.append(proto::FormatHexPairs(bytes)).push_back(' ');
}

}  // namespace

void MakePanelLogLine(std::string& out, long long elapsed_ms, uint8_t type, uint8_t opcode,
                      std::span<const uint8_t> payload) {
  const auto length = static_cast<uint16_t>(payload.size());
  const uint8_t header[proto::kHeaderSize] = {proto::kStartByte,
                                              type,
                                              opcode,
                                              static_cast<uint8_t>(length & 0xFF),
                                              static_cast<uint8_t>(length >> 8),
                                              proto::FrameChecksum(type, opcode, length)};
  const uint8_t end[] = {proto::kEndByte};
  out = fmt::format("{}: \t", elapsed_ms);
  AppendPairs(out, header);
  AppendPairs(out, payload);
  AppendPairs(out, end);
  out.append("\t - ")
      .append(proto::OpcodeName(opcode))
      .append(", ")
      .append(proto::PacketTypeWord(type));
}

PanelLog::PanelLog(platform::Clock& clock, platform::UserDialogs& dialogs)
    : clock_(clock), dialogs_(dialogs), last_line_(clock.Now()) {
  buffer_.reserve(kLogBufferSize);
}

PanelLog::~PanelLog() {
  // At the end of the program nobody is left to read a message; what is buffered is written if
  // it can be.
  if (IsOn() && !buffer_.empty()) file_.Append(buffer_);
}

bool PanelLog::StartLog() {
  StopLog();
  const auto path = dialogs_.SaveFileName("Save Log", kLogFilter, kLogExtension, kLogInitialName);
  if (path && file_.Create(*path) == 0) return true;
  if (path) dialogs_.ShowMessage(kLogOpenFailed, "", kNoIcon);
  dialogs_.ShowMessage(kLogNotStarted, "", kNoIcon);
  return false;
}

void PanelLog::StopLog() {
  Flush();
  file_.Close();
  buffer_.clear();
}

void PanelLog::LogReceivedPacket(uint8_t type, uint8_t opcode, std::span<const uint8_t> payload) {
  LogPacket(type, opcode, payload);
}

void PanelLog::LogSentPacket(uint8_t type, uint8_t opcode, std::span<const uint8_t> payload) {
  LogPacket(type, opcode, payload);
}

void PanelLog::LogPacket(uint8_t type, uint8_t opcode, std::span<const uint8_t> payload) {
  if (!IsOn()) return;
  const platform::Millis now = clock_.Now();
  MakePanelLogLine(line_, (now - last_line_).count(), type, opcode, payload);
  last_line_ = now;
  line_.append("\r\n");
  Write(line_);
}

void PanelLog::Write(std::string_view bytes) {
  while (!bytes.empty() && IsOn()) {
    const std::size_t room = kLogBufferSize - buffer_.size();
    const std::size_t taken = std::min(room, bytes.size());
    buffer_.append(bytes.substr(0, taken));
    bytes.remove_prefix(taken);
    if (buffer_.size() == kLogBufferSize) Flush();
  }
}

void PanelLog::Flush() {
  if (!IsOn() || buffer_.empty()) return;
  const int error = file_.Append(buffer_);
  buffer_.clear();
  if (error == 0) return;
  file_.Close();
  dialogs_.ShowMessage(kLogWriteFailed, "", kNoIcon);
}

}  // namespace tarvo::smart
