#pragma once
// Builds ROM patch files for tests: every length, CRC and PatchSize computed, unless a test
// overrides them to make the file wrong on purpose.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "proto/crc16.h"

namespace tarvo::testing {

struct TestSegment {
  uint8_t type = 1;  // 0: hardware patch
  uint32_t ram_addr = 0x00201000;
  uint32_t var_addr = 0x00300000;
  std::vector<uint8_t> code;
};

struct TestPatch {
  uint16_t format_rev = 0x0001;
  std::string description = "test patch";
  uint32_t fw_rev = 0x00000212;
  uint32_t fwp_rev = 0x00000003;
  std::vector<TestSegment> segments;
  std::optional<uint32_t> patch_size;  // default: what the file really holds
  std::optional<uint16_t> num_segs;    // default: segments.size()
};

inline void PutLe(std::vector<uint8_t>& out, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

/// `n` code bytes that differ from one another and from segment to segment.
inline std::vector<uint8_t> Code(std::size_t n, uint8_t seed = 0) {
  std::vector<uint8_t> code(n);
  for (std::size_t i = 0; i < n; ++i) code[i] = static_cast<uint8_t>(seed + i * 7 + (i >> 8));
  return code;
}

inline std::vector<uint8_t> BuildPatchFile(const TestPatch& patch) {
  std::vector<uint8_t>
      body;           // everything the CheckSum covers: the file without DescLen+Description
  PutLe(body, 0, 4);  // PatchSize, filled in below
  PutLe(body, patch.format_rev, 2);
  PutLe(body, patch.num_segs.value_or(static_cast<uint16_t>(patch.segments.size())), 2);
  PutLe(body, patch.fw_rev, 4);
  PutLe(body, patch.fwp_rev, 4);
  for (const auto& s : patch.segments) {
    std::vector<uint8_t> meta;
    meta.push_back(s.type);
    PutLe(meta, s.ram_addr, 4);
    PutLe(meta, s.var_addr, 4);
    PutLe(meta, static_cast<uint32_t>(s.code.size()), 2);
    const uint16_t meta_crc = proto::Crc16(meta);
    PutLe(meta, meta_crc, 2);
    PutLe(meta, proto::Crc16(s.code), 2);
    body.insert(body.end(), meta.begin(), meta.end());
    body.insert(body.end(), s.code.begin(), s.code.end());
  }
  const uint32_t size = patch.patch_size.value_or(static_cast<uint32_t>(body.size() + 2));
  for (int i = 0; i < 4; ++i) body[i] = static_cast<uint8_t>(size >> (8 * i));
  const uint16_t check_sum = proto::Crc16(body);

  std::vector<uint8_t> file(body.begin(), body.begin() + 8);
  PutLe(file, static_cast<uint32_t>(patch.description.size()), 2);
  file.insert(file.end(), patch.description.begin(), patch.description.end());
  file.insert(file.end(), body.begin() + 8, body.end());
  PutLe(file, check_sum, 2);
  return file;
}

}  // namespace tarvo::testing
