#pragma once
// CRC-16 with polynomial 0x1021, MSB first, initial value 0xFFFF, no reflection, no final XOR
// (CRC-16/CCITT-FALSE; check value over "123456789" is 0x29B1). Guards every part of a ROM patch
// file.

#include <cstdint>
#include <span>

namespace tarvo::proto {

inline constexpr uint16_t kCrc16Init = 0xFFFF;

/// Continues a CRC over more bytes; start with kCrc16Init.
uint16_t Crc16Update(uint16_t crc, std::span<const uint8_t> bytes);

inline uint16_t Crc16(std::span<const uint8_t> bytes) {
  return Crc16Update(kCrc16Init, bytes);
}

}  // namespace tarvo::proto
