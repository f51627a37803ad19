#include "vezazodir/main/latin1_text.h"

namespace tarvo::vezazodir {
namespace {

bool IsContinuation(uint8_t byte) {
  return (byte & 0xC0) == 0x80;
}

// The length of the well-formed UTF-8 sequence at `text[i]` and its code point; 0 when there is
// none there.
std::size_t DecodeSequence(std::string_view text, std::size_t i, char32_t& code) {
  const auto lead = static_cast<uint8_t>(text[i]);
  std::size_t length = 0;
  char32_t min = 0;
  if (lead < 0x80) {
    code = lead;
    return 1;
  } else if ((lead & 0xE0) == 0xC0) {
    length = 2, code = lead & 0x1F, min = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3, code = lead & 0x0F, min = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4, code = lead & 0x07, min = 0x10000;
  } else {
    return 0;
  }
  if (text.size() - i < length) return 0;
  for (std::size_t k = 1; k < length; ++k) {
    const auto next = static_cast<uint8_t>(text[i + k]);
    if (!IsContinuation(next)) return 0;
    code = (code << 6) | (next & 0x3F);
  }
  if (code < min || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
  return length;
}

}  // namespace

std::vector<uint8_t> Latin1Bytes(std::string_view text) {
  std::vector<uint8_t> out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    char32_t code = 0;
    const std::size_t length = DecodeSequence(text, i, code);
    if (length == 0) {
      out.push_back(static_cast<uint8_t>(text[i]));
      ++i;
      continue;
    }
    out.push_back(code < 0x100 ? static_cast<uint8_t>(code) : static_cast<uint8_t>('?'));
    i += length;
  }
  return out;
}

std::string Latin1Char(uint8_t byte) {
  if (byte < 0x80) return std::string(1, static_cast<char>(byte));
  return {static_cast<char>(0xC0 | (byte >> 6)), static_cast<char>(0x80 | (byte & 0x3F))};
}

}  // namespace tarvo::vezazodir
