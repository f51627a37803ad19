#include "vezazodir/tools/eeprom_dump.h"

#include <algorithm>

#include "proto/hex_digit.h"

namespace tarvo::vezazodir {

using proto::AppendHexDigits;

void AppendDumpLines(std::vector<std::string>& lines, uint32_t address,
                     std::span<const uint8_t> bytes) {
  for (std::size_t at = 0; at < bytes.size(); at += kDumpBytesPerLine) {
    const auto line_bytes = bytes.subspan(at, std::min(kDumpBytesPerLine, bytes.size() - at));
    std::string line;
    line.reserve(kEepromInitialLine.size());
    AppendHexDigits(line, address & 0xFFFF, 4);
    for (std::size_t i = 0; i < kDumpBytesPerLine; ++i) {
      if (i < line_bytes.size()) {
        line += ' ';
        AppendHexDigits(line, line_bytes[i], 2);
      } else {
        line += "   ";
      }
      if (i == 7) line += i < line_bytes.size() ? " -" : "  ";
    }
    line += ' ';
    for (const uint8_t byte : line_bytes) line += byte < 0x20 ? ' ' : static_cast<char>(byte);
    lines.push_back(std::move(line));
    address += kDumpBytesPerLine;
  }
}

}  // namespace tarvo::vezazodir
