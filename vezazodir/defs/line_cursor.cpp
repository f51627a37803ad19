#include "vezazodir/defs/line_cursor.h"

namespace tarvo::vezazodir {
namespace {

std::optional<uint8_t> HexDigit(char c) {
  if (c >= '0' && c <= '9') return static_cast<uint8_t>(c - '0');
  if (c >= 'A' && c <= 'F') return static_cast<uint8_t>(c - 'A' + 10);
  if (c >= 'a' && c <= 'f') return static_cast<uint8_t>(c - 'a' + 10);
  return std::nullopt;
}

}  // namespace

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
  if (line_.size() - position_ < 2) return std::nullopt;
  const std::optional<uint8_t> high = HexDigit(line_[position_]);
  const std::optional<uint8_t> low = HexDigit(line_[position_ + 1]);
  if (!high || !low) return std::nullopt;
  position_ += 2;
  return static_cast<uint8_t>(*high << 4 | *low);
}

}  // namespace tarvo::vezazodir
