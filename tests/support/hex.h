#pragma once
// Hex text <-> bytes for test tables: "02 43 00" or "024300"; "41*3" repeats a byte three times.

#include <cstdint>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "proto/hex_digit.h"

namespace tarvo::testing {

inline std::vector<uint8_t> Bytes(std::string_view text) {
  std::vector<uint8_t> out;
  std::istringstream in{std::string(text)};
  std::string token;
  while (in >> token) {
    std::size_t star = token.find('*');
    std::string hex = token.substr(0, star);
    std::size_t repeat = star == std::string::npos ? 1 : std::stoul(token.substr(star + 1));
    if (hex.size() % 2 != 0) throw std::invalid_argument("odd hex: " + token);
    for (std::size_t r = 0; r < repeat; ++r) {
      for (std::size_t i = 0; i < hex.size(); i += 2) {
        out.push_back(static_cast<uint8_t>(std::stoul(hex.substr(i, 2), nullptr, 16)));
      }
    }
  }
  return out;
}

inline std::string Hex(const uint8_t* data, std::size_t size) {
  std::string out;
  for (std::size_t i = 0; i < size; ++i) {
    if (i) out += ' ';
    tarvo::proto::AppendHexByte(out, data[i]);
  }
  return out;
}

}  // namespace tarvo::testing
