#pragma once
// Characters that stand for bytes (the editor's character row, pasted characters): UTF-8 text on
// the outside, one byte per character inside, U+0000..U+00FF being the bytes 00..FF.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tarvo::vezazodir {

/// The byte of each character of `text`: its code when below 256, else '?'. A byte that does not
/// start a well-formed UTF-8 sequence stands for itself.
std::vector<uint8_t> Latin1Bytes(std::string_view text);

/// The UTF-8 text of the character with code `byte`.
std::string Latin1Char(uint8_t byte);

}  // namespace tarvo::vezazodir
