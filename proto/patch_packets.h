#pragma once
// The workbench's rule for cutting a verified patch file into the payloads of the WRITE_ROM_PATCH
// requests of a download (the control panel's rule is panel_patch_packets.h):
//   1. the global meta data: PatchSize, FormatRev, NumSegs, FWRev, FWPRev (16 bytes);
//   2. per segment: its 15 meta data bytes start a packet, its code follows, at most 333 bytes a
//      packet; a segment never shares a packet with the one before it;
//   3. the 2 bytes of CheckSum.
// The module asks for each packet after the first with status 1.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "proto/frame.h"
#include "proto/patch_file.h"

namespace tarvo::proto {

/// A segment still to send: its code length, the code bytes not sent yet, whether its meta data
/// group went out.
struct PatchSegment {
  std::size_t offset = 0;  // of its Type byte in the file
  uint32_t code_len = 0;
  uint32_t code_left = 0;
  bool meta_data_sent = false;
};

class PatchPacketCutter {
 public:
  /// `file` and `info` come from a parse that verified (PatchFileInfo::verified); `file` must
  /// outlive this.
  PatchPacketCutter(std::span<const uint8_t> file, const PatchFileInfo& info);

  /// Writes the next payload into `payload` and returns its size; 0 when the CheckSum packet has
  /// already been cut and nothing is left.
  std::size_t Next(std::span<uint8_t, kMaxPayload> payload);

  /// True once the CheckSum packet has been cut.
  bool CheckSumCut() const { return stage_ == Stage::kDone; }

 private:
  enum class Stage : uint8_t { kGlobal, kSegments, kCheckSum, kDone };

  std::span<const uint8_t> file_;
  std::size_t desc_len_;
  std::size_t check_sum_offset_;
  std::vector<PatchSegment> segments_;
  std::size_t current_ = 0;  // front of the segment list
  Stage stage_ = Stage::kGlobal;
};

}  // namespace tarvo::proto
