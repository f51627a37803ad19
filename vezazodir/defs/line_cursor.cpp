#include "vezazodir/defs/line_cursor.h"

#include "proto/hex_digit.h"

namespace tarvo::vezazodir {

std::optional<char> LineCursor::Peek() const {
  if (AtEnd()) return std::nullopt;
  return line_[position_];
}

void LineCursor::Skip(std::size_t count) {
  position_ = count < line_.size() - position_ ? position_ + count : line_.size();
}

void LineCursor::SkipSpaces() {
  while (Peek() == ' ') Skip();
}

bool LineCursor::Accept(char c) {
  if (Peek() != c) return false;
  Skip();
  return true;
}

std::optional<uint8_t> LineCursor::HexByte() {
  const std::optional<uint8_t> byte = proto::ParseHexByte(line_.substr(position_));
  if (byte) position_ += 2;
  return byte;
}

}  // namespace tarvo::vezazodir
