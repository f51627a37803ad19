#include "vezazodir/main/packet_editor.h"

#include <algorithm>

#include "proto/frame.h"
#include "vezazodir/main/hex_pair.h"
#include "vezazodir/main/latin1_text.h"

namespace tarvo::vezazodir {
namespace {

using platform::MessageIcon;

constexpr int kLastColumn = kEditorColumns - 1;
constexpr int kMinFrame = 7;  // start, type, opcode, two length bytes, checksum, end

const std::string kNoText;

}  // namespace

PacketEditor::PacketEditor(platform::UserDialogs& dialogs, platform::Clipboard& clipboard,
                           PacketLink& link)
    : dialogs_(dialogs), clipboard_(clipboard), link_(link) {}

bool PacketEditor::KeyPasses(int row, char32_t key) {
  if (row != kHexRow) return true;
  return key == U'\b' || key == U'.' || (key < 0x80 && IsHexDigit(static_cast<char>(key)));
}

ColumnState PacketEditor::State(int column) const {
  const auto& hex = columns_[static_cast<std::size_t>(column)].hex;
  if (!hex) return ColumnState::kFree;
  if (hex->empty()) return ColumnState::kErased;
  return hex->size() == 1 ? ColumnState::kPartial : ColumnState::kComplete;
}

const std::string& PacketEditor::Text(int column, int row) const {
  const Column& cell = columns_[static_cast<std::size_t>(column)];
  if (row == kCharRow) return cell.character;
  return cell.hex ? *cell.hex : kNoText;
}

int PacketEditor::PacketLength() const {
  for (int column = 0; column < kEditorColumns; ++column) {
    const ColumnState state = State(column);
    if (state == ColumnState::kFree || state == ColumnState::kErased) return column;
  }
  return kEditorColumns;
}

void PacketEditor::SetCursor(int column, int row) {
  cursor_column_ = std::clamp(column, 0, kLastColumn);
  cursor_row_ = std::clamp(row, 0, kEditorRows - 1);
}

void PacketEditor::ClickCell(int column, int row) {
  SetCursor(column, row);
  for (int first = 0; first < cursor_column_; ++first) {
    if (State(first) != ColumnState::kComplete) {
      MoveCursor(first, cursor_row_);
      return;
    }
  }
}

void PacketEditor::EditCell(int column, int row, std::string_view text) {
  if (column < 0 || column > kLastColumn) return;
  Column& cell = columns_[static_cast<std::size_t>(column)];
  if (row == kCharRow) {
    cell.character.assign(text);
    if (text.empty()) {
      // A character row without its character counts as a half-typed byte.
      SetSendEnabled(false);
      CellsChanged(column, column);
      return;
    }
    ApplyHexText(column, HexByte(Latin1Bytes(text).front()));
    return;
  }
  ApplyHexText(column, text);
}

void PacketEditor::ApplyHexText(int column, std::string_view text) {
  Column& cell = columns_[static_cast<std::size_t>(column)];
  cell.hex = std::string(text);
  if (text.size() < 2) {
    SetSendEnabled(false);
    CellsChanged(column, column);
    return;
  }
  const auto value = ParseHexPair(text);
  if (!value) {
    cell.hex->clear();
    CellsChanged(column, column);
    dialogs_.ShowMessage("Use hex characters only: 0 - 9 , A - F", "Error", MessageIcon::kNone);
    return;
  }
  cell.character = Latin1Char(*value);
  CellsChanged(column, column);
  // Longer texts only come from pasting into the cell's own editor; they leave the rest alone.
  if (text.size() > 2) return;
  SetSendEnabled(true);
  if (column == cursor_column_ && column < kLastColumn) MoveCursor(column + 1, cursor_row_);
}

void PacketEditor::LeaveGrid() {
  for (int column = 0; column < kEditorColumns; ++column) {
    if (State(column) == ColumnState::kErased) {
      ResetFrom(column);
      CellsChanged(column, kLastColumn);
      break;
    }
  }
  if (const auto partial = FirstPartial(kEditorColumns)) ReportWrongValue(*partial);
}

void PacketEditor::DeleteToEnd() {
  ResetFrom(cursor_column_);
  CellsChanged(cursor_column_, kLastColumn);
  SetSendEnabled(cursor_column_ != 0);
}

void PacketEditor::Paste() {
  const std::string text = clipboard_.Text();
  if (text.empty()) {
    dialogs_.ShowMessage("The clipboard does not contain text!", "Info", MessageIcon::kInformation);
    return;
  }
  if (cursor_row_ == kCharRow) {
    PasteCharacters(text);
  } else {
    PasteHex(text);
  }
}

void PacketEditor::PasteCharacters(std::string_view text) {
  const std::vector<uint8_t> bytes = Latin1Bytes(text);
  const int count = std::min<int>(static_cast<int>(bytes.size()), kEditorColumns - cursor_column_);
  for (int i = 0; i < count; ++i) WriteByte(cursor_column_ + i, bytes[static_cast<std::size_t>(i)]);
  if (count > 0) CellsChanged(cursor_column_, cursor_column_ + count - 1);
}

void PacketEditor::PasteHex(std::string_view text) {
  if (!std::all_of(text.begin(), text.end(), IsHexDigit)) {
    dialogs_.ShowMessage("The clipboard does not contain text of ASCII hex chars!", "Info",
                         MessageIcon::kInformation);
    return;
  }
  if (text.size() % 2 != 0) {
    dialogs_.ShowMessage(
        "The clipboard does not contain text with equal number of ASCII hex chars!", "Info",
        MessageIcon::kInformation);
    return;
  }
  const int pairs = static_cast<int>(text.size() / 2);
  const int count = std::min(pairs, kEditorColumns - cursor_column_);
  for (int i = 0; i < count; ++i) {
    const std::string_view pair = text.substr(static_cast<std::size_t>(i) * 2, 2);
    Column& cell = columns_[static_cast<std::size_t>(cursor_column_ + i)];
    cell.hex = std::string(pair);  // as pasted, case kept
    cell.character = Latin1Char(*ParseHexPair(pair));
  }
  if (count > 0) CellsChanged(cursor_column_, cursor_column_ + count - 1);
}

bool PacketEditor::CalcChecksumAndLength() {
  const int length = PacketLength();
  if (length < kMinFrame) {
    dialogs_.ShowMessage("Could not calculate checksum\nPacket should be at least " +
                             std::to_string(kMinFrame) + " bytes",
                         "Error", MessageIcon::kError);
    return false;
  }
  // The type and the opcode go into the checksum; a half-typed one has no value to add.
  const auto type = ParseHexPair(Text(1, kHexRow));
  const auto opcode = ParseHexPair(Text(2, kHexRow));
  if (!type || !opcode) {
    ReportWrongValue(type ? 2 : 1);
    return false;
  }
  const auto payload = static_cast<uint16_t>(length - kMinFrame);
  WriteByte(3, static_cast<uint8_t>(payload & 0xFF));
  WriteByte(4, static_cast<uint8_t>(payload >> 8));
  WriteByte(5, proto::FrameChecksum(*type, *opcode, payload));
  CellsChanged(3, 5);
  return true;
}

bool PacketEditor::Send() {
  if (!link_.PortOpen()) {
    dialogs_.ShowMessage("Could not send packet\nCOM port not open", "Error", MessageIcon::kError);
    return false;
  }
  const auto bytes = CollectPacket();
  if (!bytes) return false;
  return link_.SendPacket(*bytes);
}

void PacketEditor::LoadPacketIntoEditor(std::span<const uint8_t> bytes) {
  if (bytes.empty()) return;
  ResetFrom(0);
  WriteBytes(bytes);
  CellsChanged(0, kLastColumn);
  CalcChecksumAndLength();
  SetSendEnabled(true);
}

void PacketEditor::ShowCommandInEditor(std::span<const uint8_t> bytes) {
  ResetFrom(0);
  WriteBytes(bytes);
  CellsChanged(0, kLastColumn);
  SetSendEnabled(true);
}

void PacketEditor::ShowFolderInEditor() {
  ResetFrom(0);
  CellsChanged(0, kLastColumn);
  SetSendEnabled(false);
}

std::optional<std::vector<uint8_t>> PacketEditor::BytesForCommand() {
  return CollectPacket();
}

void PacketEditor::SetSendEnabled(bool enabled) {
  if (enabled == send_enabled_) return;
  send_enabled_ = enabled;
  if (send_enabled_changed_) send_enabled_changed_(enabled);
}

void PacketEditor::ResetFrom(int first) {
  for (int column = first; column < kEditorColumns; ++column) {
    columns_[static_cast<std::size_t>(column)] = Column{};
  }
}

void PacketEditor::WriteByte(int column, uint8_t value) {
  Column& cell = columns_[static_cast<std::size_t>(column)];
  cell.hex = HexByte(value);
  cell.character = Latin1Char(value);
}

void PacketEditor::WriteBytes(std::span<const uint8_t> bytes) {
  const std::size_t count = std::min<std::size_t>(bytes.size(), kEditorColumns);
  for (std::size_t i = 0; i < count; ++i) WriteByte(static_cast<int>(i), bytes[i]);
}

void PacketEditor::MoveCursor(int column, int row) {
  SetCursor(column, row);
  if (cursor_moved_) cursor_moved_(cursor_column_, cursor_row_);
}

void PacketEditor::CellsChanged(int first, int last) {
  if (cells_changed_) cells_changed_(first, last);
}

std::optional<int> PacketEditor::FirstPartial(int end) const {
  for (int column = 0; column < end; ++column) {
    if (State(column) == ColumnState::kPartial) return column;
  }
  return std::nullopt;
}

void PacketEditor::ReportWrongValue(int column) {
  SetSendEnabled(false);
  dialogs_.ShowMessage("Wrong value detected in cell " + std::to_string(column + 1),
                       kApplicationTitle, MessageIcon::kNone);
  MoveCursor(column, kHexRow);
}

std::optional<std::vector<uint8_t>> PacketEditor::CollectPacket() {
  const int length = PacketLength();
  // A single digit has no byte value: sending or storing a guess would be worse than refusing.
  if (const auto partial = FirstPartial(length)) {
    ReportWrongValue(*partial);
    return std::nullopt;
  }
  std::vector<uint8_t> bytes;
  bytes.reserve(static_cast<std::size_t>(length));
  for (int column = 0; column < length; ++column) {
    bytes.push_back(*ParseHexPair(Text(column, kHexRow)));
  }
  return bytes;
}

}  // namespace tarvo::vezazodir
