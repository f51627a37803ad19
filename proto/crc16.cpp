#include "proto/crc16.h"

#include <array>

namespace tarvo::proto {
namespace {

constexpr std::array<uint16_t, 256> MakeTable() {
  std::array<uint16_t, 256> table{};
  for (unsigned i = 0; i < 256; ++i) {
    auto crc = static_cast<uint16_t>(i << 8);
    for (int bit = 0; bit < 8; ++bit) {
      crc = static_cast<uint16_t>((crc & 0x8000) ? (crc << 1) ^ 0x1021 : crc << 1);
    }
    table[i] = crc;
  }
  return table;
}

constexpr auto kTable = MakeTable();

}  // namespace

uint16_t Crc16Update(uint16_t crc, std::span<const uint8_t> bytes) {
  for (uint8_t b : bytes) {
    crc = static_cast<uint16_t>(kTable[((crc >> 8) ^ b) & 0xFF] ^ (crc << 8));
  }
  return crc;
}

}  // namespace tarvo::proto
