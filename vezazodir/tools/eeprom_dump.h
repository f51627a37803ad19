#pragma once
// The lines of the "Eeprom" window's hex dump: the address as four upper-case hex digits, a blank
// and two upper-case hex digits per byte with " -" after the eighth, a blank, and the bytes as
// characters, each byte below 0x20 shown as a blank. Lines hold 8-bit character codes; the window
// shows them in its 8-bit character set.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tarvo::vezazodir {

inline constexpr std::size_t kDumpBytesPerLine = 16;

/// What the text area holds before the first read.
inline constexpr std::string_view kEepromInitialLine =
    "0000 00 00 00 00 00 00 00 00 - 00 00 00 00 00 00 00 00 xxxxxxxxxxxxxxxx";

/// Appends the lines for `bytes` read from `address`, 16 bytes a line, the address advancing by 16
/// per line (modulo 0x10000, as four digits hold). A last line with fewer bytes keeps the character
/// column where a full line has it (the missing hex columns are blanks) and shows only its own
/// bytes.
void AppendDumpLines(std::vector<std::string>& lines, uint32_t address,
                     std::span<const uint8_t> bytes);

}  // namespace tarvo::vezazodir
