#pragma once
// Builds ROM patch files for tests and cuts them into WRITE_ROM_PATCH payloads the way each of the
// two programs does.

#include <cstdint>
#include <string>
#include <vector>

namespace tarvo::sim::testing {

struct PatchSegment {
  uint8_t type = 1;  // 0 hardware, else software
  uint32_t ram_addr = 0x00200000;
  uint32_t var_addr = 0x00200100;
  std::vector<uint8_t> code;
};

struct PatchFile {
  uint16_t format_rev = 1;
  uint32_t fw_rev = 212;
  uint32_t fwp_rev = 3;
  std::string description = "test patch";
  std::vector<PatchSegment> segments;
};

/// The .rpf bytes with correct sizes and CRCs.
std::vector<uint8_t> BuildPatchFile(const PatchFile& patch);

/// The workbench's packets: the 16 global bytes; each segment's meta data starts a packet with as
/// much code as fits in 333 bytes, further code in packets of up to 333; the CheckSum alone last.
std::vector<std::vector<uint8_t>> CutLikeWorkbench(const std::vector<uint8_t>& file);
/// The control panel's packets: the 16 global bytes; then segments back to back in packets of up
/// to 333 bytes (a meta data group is never split), the CheckSum in the last one.
std::vector<std::vector<uint8_t>> CutLikePanel(const std::vector<uint8_t>& file);

}  // namespace tarvo::sim::testing
