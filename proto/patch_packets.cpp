#include "proto/patch_packets.h"

#include <algorithm>

namespace tarvo::proto {

PatchPacketCutter::PatchPacketCutter(std::span<const uint8_t> file, const PatchFileInfo& info)
    : file_(file), desc_len_(info.desc_len), check_sum_offset_(info.check_sum_offset) {
  segments_.reserve(info.segments.size());
  for (const auto& segment : info.segments) {
    segments_.push_back({segment.offset, segment.code_len, segment.code_len, false});
  }
}

std::size_t PatchPacketCutter::Next(std::span<uint8_t, kMaxPayload> payload) {
  switch (stage_) {
    case Stage::kGlobal: {
      // PatchSize, FormatRev and NumSegs, then FWRev and FWPRev; DescLen and the description stay
      // behind.
      std::copy_n(file_.begin(), 8, payload.begin());
      std::copy_n(file_.begin() + static_cast<std::ptrdiff_t>(kPatchGlobalHeaderSize + desc_len_),
                  kPatchRevisionsSize, payload.begin() + 8);
      stage_ = segments_.empty() ? Stage::kCheckSum : Stage::kSegments;
      return kPatchGlobalPayloadSize;
    }
    case Stage::kSegments: {
      PatchSegment& segment = segments_[current_];
      std::size_t used = 0;
      if (!segment.meta_data_sent) {
        std::copy_n(file_.begin() + static_cast<std::ptrdiff_t>(segment.offset),
                    kPatchSegmentHeaderSize, payload.begin());
        segment.meta_data_sent = true;
        used = kPatchSegmentHeaderSize;
      }
      const std::size_t room = payload.size() - used;
      const std::size_t count = std::min<std::size_t>(segment.code_left, room);
      const std::size_t code_at =
          segment.offset + kPatchSegmentHeaderSize + (segment.code_len - segment.code_left);
      std::copy_n(file_.begin() + static_cast<std::ptrdiff_t>(code_at), count,
                  payload.begin() + static_cast<std::ptrdiff_t>(used));
      segment.code_left -= static_cast<uint32_t>(count);
      if (segment.code_left == 0 && ++current_ == segments_.size()) stage_ = Stage::kCheckSum;
      return used + count;
    }
    case Stage::kCheckSum:
      std::copy_n(file_.begin() + static_cast<std::ptrdiff_t>(check_sum_offset_),
                  kPatchCheckSumSize, payload.begin());
      stage_ = Stage::kDone;
      return kPatchCheckSumSize;
    case Stage::kDone: break;
  }
  return 0;
}

}  // namespace tarvo::proto
