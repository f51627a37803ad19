#pragma once
// PacketEditor: the "Send string" byte editor (StringGrid_SendString) without its widget. One
// column per byte, 340 columns, two rows: row 0 the byte as hex text, row 1 the byte as a
// character. Every rule of the grid (what a typed or pasted text does, leaving the grid, Delete,
// "Calc checksum and length", "Send", "Generate break", the Send button's enabled state) lives
// here; the grid widget forwards the user's actions and shows the cells and the cursor.
//
// Texts going in and out (cells, clipboard) are UTF-8. A row 1 character stands for its 8-bit
// code: the characters U+0000 to U+00FF are the bytes 00 to FF, and any other character is taken
// as "?" (3F), as an 8-bit code page would.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/user_dialogs.h"
#include "vezazodir/main/packet_link.h"

namespace tarvo::vezazodir {

inline constexpr int kEditorColumns = 340;
inline constexpr int kEditorRows = 2;
inline constexpr int kHexRow = 0;
inline constexpr int kCharRow = 1;
/// The application's title: the caption of plain message boxes.
inline constexpr std::string_view kApplicationTitle = "TarvoVezazodir";

/// A column's state, judged by its row 0.
enum class ColumnState : uint8_t {
  kFree,      // as created or reset: no byte; the first free column ends the packet
  kErased,    // text of length 0: becomes free, with every column after it, when the grid is left
  kPartial,   // one character: a wrong value, reported when the grid is left
  kComplete,  // two or more characters: the byte is the first two read as hex
};

class PacketEditor {
 public:
  PacketEditor(platform::UserDialogs& dialogs, platform::Clipboard& clipboard, PacketLink& link);

  /// The key filter of a cell being typed in: row 0 lets through 0-9, a-f, A-F, backspace (8) and
  /// the point; row 1 everything. A dropped key must not reach the cell.
  static bool KeyPasses(int row, char32_t key);

  // ---- What the widget shows ----
  ColumnState State(int column) const;
  /// The cell's text (UTF-8); empty for a free column.
  const std::string& Text(int column, int row) const;
  /// Columns before the first free or erased column: the bytes "Calc checksum and length", Send
  /// and "Save bytes as command" work on.
  int PacketLength() const;
  bool SendEnabled() const { return send_enabled_; }
  int CursorColumn() const { return cursor_column_; }
  int CursorRow() const { return cursor_row_; }

  /// Called after cells `first` to `last` (inclusive) changed.
  void SetCellsChanged(std::function<void(int first, int last)> callback) {
    cells_changed_ = std::move(callback);
  }
  /// Called when a rule moves the cursor (not when the widget reports a move by SetCursor).
  void SetCursorMoved(std::function<void(int column, int row)> callback) {
    cursor_moved_ = std::move(callback);
  }
  /// Called when the Send button's enabled state changes.
  void SetSendEnabledChanged(std::function<void(bool enabled)> callback) {
    send_enabled_changed_ = std::move(callback);
  }

  // ---- The user's actions on the grid ----
  /// The widget's current cell moved (arrow keys, tab, programmatic).
  void SetCursor(int column, int row);
  /// A click on a cell: the cursor goes there, or to the first column that is not complete when
  /// that lies further left (the cursor never lands beyond the bytes typed so far).
  void ClickCell(int column, int row);
  /// The text of a cell changed while it is edited (every keystroke).
  /// May show "Use hex characters only: 0 - 9 , A - F" and empty the cell; two valid digits move
  /// the cursor one column on.
  void EditCell(int column, int row, std::string_view text);
  /// Focus left the grid: the first erased column and all after it become free, then the first
  /// partial column is reported ("Wrong value detected in cell N") and gets the cursor.
  void LeaveGrid();
  /// The Delete key: every column from the cursor's to the end becomes free.
  void DeleteToEnd();
  /// Ctrl+V, Shift+Insert or "Paste": the clipboard's text into the columns from the cursor's,
  /// as characters (cursor in row 1) or as hex pairs (row 0), or a message why not.
  void Paste();

  // ---- Buttons ----
  /// "Calc checksum and length": length and header checksum into columns 3, 4, 5 of the packet
  /// taken as one frame. False (after its message) when it holds fewer than 7 bytes, or when
  /// column 1 or 2 holds a wrong value.
  bool CalcChecksumAndLength();
  /// "Send" (also the command directory's double click and Enter, which do not look at the
  /// button's state). Refused with a message when the port is closed or a column before the
  /// packet's end holds a single digit. True when the packet was handed to SendPacket.
  bool Send();
  /// "Generate break".
  void GenerateBreak() { link_.GenerateBreak(); }

  // ---- Other parts of the program ----
  /// The service record forms' packet: nothing for 0 bytes; otherwise every column is reset, the
  /// bytes (at most 340) written, "Calc checksum and length" performed and Send enabled.
  void LoadPacketIntoEditor(std::span<const uint8_t> bytes);
  /// The command directory's selection is a command: its bytes (at most 340) into the reset grid;
  /// Send enabled.
  void ShowCommandInEditor(std::span<const uint8_t> bytes);
  /// The command directory's selection is a folder: the grid reset; Send disabled.
  void ShowFolderInEditor();
  /// "Save bytes as command": the packet's bytes, or nullopt (after the "Wrong value detected in
  /// cell N" message) when a column before its end holds a single digit.
  std::optional<std::vector<uint8_t>> BytesForCommand();
  void SetSendEnabled(bool enabled);

 private:
  struct Column {
    std::optional<std::string> hex;  // nullopt: free
    std::string character;
  };

  void ResetFrom(int first);
  void WriteByte(int column, uint8_t value);
  void WriteBytes(std::span<const uint8_t> bytes);
  /// The row 0 rules for a new row 0 text of the cursor's or another column.
  void ApplyHexText(int column, std::string_view text);
  void MoveCursor(int column, int row);
  void CellsChanged(int first, int last);
  /// First partial column before `end`, if any.
  std::optional<int> FirstPartial(int end) const;
  void ReportWrongValue(int column);
  /// The packet's bytes, or nullopt after reporting its first partial column.
  std::optional<std::vector<uint8_t>> CollectPacket();
  void PasteCharacters(std::string_view text);
  void PasteHex(std::string_view text);

  platform::UserDialogs& dialogs_;
  platform::Clipboard& clipboard_;
  PacketLink& link_;
  std::array<Column, kEditorColumns> columns_{};
  int cursor_column_ = 0;
  int cursor_row_ = 0;
  bool send_enabled_ = false;
  std::function<void(int, int)> cells_changed_;
  std::function<void(int, int)> cursor_moved_;
  std::function<void(bool)> send_enabled_changed_;
};

}  // namespace tarvo::vezazodir
