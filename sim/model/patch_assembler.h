#pragma once
// PatchAssembler: the module's side of a ROM patch download. Packet 0 carries the 16 bytes of
// global meta data; everything after it is read as one stream of segments (15 bytes of meta data,
// then the code) and the 2-byte CheckSum, however the host cut it into packets. So it takes both
// the workbench's cutting (each segment starts a packet) and the control panel's (segments back to
// back), as long as no meta data group is split between two packets.
//
// Each packet gets a status: 1 (send the next), 0 (the CheckSum matched: patch applied) or one of
// the failure statuses, after which the download starts again from packet 0.

#include <cstddef>
#include <cstdint>
#include <span>

#include "sim/model/module_config.h"

namespace tarvo::sim {

class PatchAssembler {
 public:
  /// `limits` are read at every packet, so they must outlive the assembler.
  explicit PatchAssembler(const PatchLimits& limits) : limits_(limits) {}
  explicit PatchAssembler(PatchLimits&& limits) = delete;

  /// One WRITE_ROM_PATCH payload; returns the status for its confirm.
  uint8_t Take(std::span<const uint8_t> packet);
  bool in_progress() const { return stage_ != Stage::kGlobal; }
  void Reset() { stage_ = Stage::kGlobal; }

  /// Of the last patch applied: its FWPRev and the number of segments (0 before any).
  uint32_t applied_revision() const { return applied_revision_; }
  uint16_t applied_segments() const { return applied_segments_; }

 private:
  enum class Stage : uint8_t { kGlobal, kMeta, kCode, kCheckSum };

  uint8_t StartGlobal(std::span<const uint8_t> packet);
  uint8_t TakeMeta(std::span<const uint8_t> meta);
  uint8_t Fail(uint8_t status);

  const PatchLimits& limits_;
  Stage stage_ = Stage::kGlobal;
  uint16_t segments_ = 0;  // NumSegs
  uint16_t segments_done_ = 0;
  uint32_t code_total_ = 0;
  uint32_t code_left_ = 0;   // of the current segment
  uint16_t code_check_ = 0;  // CodeChk of the current segment
  uint16_t code_crc_ = 0;
  uint16_t file_crc_ = 0;  // over everything the CheckSum covers
  uint8_t checksum_bytes_[2] = {0, 0};
  std::size_t checksum_count_ = 0;
  uint32_t revision_ = 0;
  uint32_t applied_revision_ = 0;
  uint16_t applied_segments_ = 0;
};

}  // namespace tarvo::sim
