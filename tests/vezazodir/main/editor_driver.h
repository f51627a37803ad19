#pragma once
// A packet editor with a scripted user, clipboard and UART link, and the keyboard as a grid would
// deliver it: typing replaces the text of the cell it starts in, and every key that passes the
// key filter reports the cell's new text.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/fakes/fake_user_dialogs.h"
#include "tests/support/hex.h"
#include "vezazodir/main/packet_editor.h"

namespace tarvo::vezazodir::testing {

class FakeLink final : public PacketLink {
 public:
  bool PortOpen() const override { return open; }
  bool SendPacket(std::span<const uint8_t> bytes) override {
    sent.emplace_back(bytes.begin(), bytes.end());
    return true;
  }
  void GenerateBreak() override { ++breaks; }

  bool open = true;
  std::vector<std::vector<uint8_t>> sent;
  int breaks = 0;
};

class EditorDriver {
 public:
  EditorDriver() {
    editor.SetCursorMoved([this](int, int) { editing_ = -1; });
  }

  /// Keys typed at the cursor; a cell's editor opens empty on the first key.
  void Type(std::string_view keys) {
    for (std::size_t i = 0; i < keys.size();) {
      // One UTF-8 character per key.
      std::size_t length = 1;
      const auto lead = static_cast<uint8_t>(keys[i]);
      if (lead >= 0xF0)
        length = 4;
      else if (lead >= 0xE0)
        length = 3;
      else if (lead >= 0xC0)
        length = 2;
      const std::string_view key = keys.substr(i, length);
      i += length;
      const char32_t code = length == 1 ? static_cast<char32_t>(lead) : U'\x100';
      if (!PacketEditor::KeyPasses(editor.CursorRow(), code)) continue;
      const int column = editor.CursorColumn();
      const int row = editor.CursorRow();
      if (editing_ != column || editing_row_ != row) buffer_.clear();
      editing_ = column;
      editing_row_ = row;
      if (key == "\b") {
        if (!buffer_.empty()) buffer_.pop_back();
      } else {
        buffer_.append(key);
      }
      editor.EditCell(column, row, buffer_);
      buffer_ = editor.Text(column, row);  // the grid shows what the editor made of it
    }
  }
  void Goto(int column, int row = kHexRow) {
    editor.SetCursor(column, row);
    editing_ = -1;
  }
  /// The packet as hex pairs ("02 52"), from the hex row up to the first free or erased column.
  std::string PacketHex() const {
    std::string out;
    for (int column = 0; column < editor.PacketLength(); ++column) {
      if (column > 0) out += ' ';
      out += editor.Text(column, kHexRow);
    }
    return out;
  }
  void Load(std::string_view hex) { editor.ShowCommandInEditor(tarvo::testing::Bytes(hex)); }

  platform::FakeUserDialogs dialogs;
  platform::FakeClipboard clipboard;
  FakeLink link;
  PacketEditor editor{dialogs, clipboard, link};

 private:
  int editing_ = -1;
  int editing_row_ = -1;
  std::string buffer_;
};

}  // namespace tarvo::vezazodir::testing
