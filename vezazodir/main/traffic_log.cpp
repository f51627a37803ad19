#include "vezazodir/main/traffic_log.h"

#include <cstring>
#include <string>

#include "proto/hex_digit.h"

namespace tarvo::vezazodir {

void AppendRawLine(std::string& out, std::string_view prefix, std::span<const uint8_t> bytes) {
  out.append(prefix);
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (i > 0) out.push_back(',');
    proto::AppendHexByte(out, bytes[i]);
  }
}

void MakeRxLine(std::string& out, std::span<const uint8_t> bytes, proto::ItemKind kind,
                PacketInterpreter* interpreter) {
  if (kind == proto::ItemKind::kFrame && interpreter != nullptr &&
      interpreter->InterpretPacket(bytes, false, out)) {
    return;
  }
  out.clear();
  AppendRawLine(out, kRxRawPrefix, bytes);
}

void MakeTxLine(std::string& out, std::span<const uint8_t> bytes, PacketInterpreter* interpreter) {
  if (interpreter != nullptr && interpreter->InterpretPacket(bytes, true, out)) return;
  out.clear();
  AppendRawLine(out, kTxRawPrefix, bytes);
}

void TrafficLog::LogLine(std::string_view text) {
  newest_ = (newest_ + kLogLineLimit - 1) % kLogLineLimit;
  lines_[newest_].assign(text);  // over the oldest line once the list is full
  if (count_ < kLogLineLimit) ++count_;
  ++total_added_;
  const std::string& line = lines_[newest_];
  if (ascii_.IsOpen()) {
    scratch_.assign(line).append("\r\n");
    if (const int error = ascii_.Append(scratch_); error != 0) WriteFailed(ascii_, error);
  }
  if (line_added_) line_added_(line);
  if (lines_changed_) lines_changed_();
}

void TrafficLog::LogRx(std::span<const uint8_t> bytes, proto::ItemKind kind) {
  if (binary_.IsOpen()) {
    const std::string_view raw(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    if (const int error = binary_.Append(raw); error != 0) WriteFailed(binary_, error);
  }
  MakeRxLine(line_buffer_, bytes, kind, interpret_ ? interpreter_ : nullptr);
  LogLine(line_buffer_);
}

void TrafficLog::LogTx(std::span<const uint8_t> bytes) {
  MakeTxLine(line_buffer_, bytes, interpret_ ? interpreter_ : nullptr);
  LogLine(line_buffer_);
}

void TrafficLog::Clear() {
  count_ = 0;
  if (lines_changed_) lines_changed_();
}

const std::string& TrafficLog::Line(std::size_t index) const {
  return lines_[(newest_ + index) % kLogLineLimit];
}

void TrafficLog::WriteFailed(platform::AppendFile& file, int error) {
  const std::string name = &file == &ascii_ ? std::string(kAsciiLogFileName) : file.path();
  file.Close();
  dialogs_.ShowMessage("Could not write to log file " + name + ". Error code " +
                           std::to_string(static_cast<unsigned>(error)),
                       "Error", platform::MessageIcon::kError);
}

bool TrafficLog::SetAsciiLog(bool on, const std::string& directory) {
  if (!on) {
    ascii_.Close();
    return false;
  }
  const std::string path = directory + "/" + std::string(kAsciiLogFileName);
  if (const int error = ascii_.Create(path); error != 0) {
    dialogs_.ShowMessage(std::strerror(error), kAsciiLogFileName, platform::MessageIcon::kError);
    return false;
  }
  std::string text;
  for (std::size_t i = count_; i-- > 0;) text.append(Line(i)).append("\r\n");
  if (const int error = ascii_.Append(text); error != 0) {
    WriteFailed(ascii_, error);
    return false;
  }
  return true;
}

bool TrafficLog::SetBinaryRxFile(bool on) {
  if (!on) {
    binary_.Close();
    return false;
  }
  const auto name = dialogs_.SaveFileName("Save Rx in binary file", "", "", "RxBinary.bin");
  if (!name) return false;
  if (const int error = binary_.Create(*name); error != 0) {
    dialogs_.ShowMessage(std::strerror(error), *name, platform::MessageIcon::kError);
    return false;
  }
  return true;
}

void TrafficLog::CloseFiles() {
  ascii_.Close();
  binary_.Close();
}

bool TrafficLog::CopyLine(int index, platform::Clipboard& clipboard) const {
  if (count_ == 0 || index < 0 || static_cast<std::size_t>(index) >= count_) return false;
  clipboard.SetText(Line(static_cast<std::size_t>(index)));
  return true;
}

void TrafficLog::CopyAll(platform::Clipboard& clipboard) const {
  std::string text;
  for (std::size_t i = 0; i < count_; ++i) text.append(Line(i)).append("\r\n");
  clipboard.SetText(text);
}

}  // namespace tarvo::vezazodir
