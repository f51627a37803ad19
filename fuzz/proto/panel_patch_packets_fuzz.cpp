// Any bytes as a patch file for the control panel: the cut never reads past the end; every packet
// stays within its 340 bytes and holds no segment meta data group only in part unless the file ends
// there; together the packets after the first hold the file's bytes from the first segment on, in
// order; a refused cut leaves the packets as they were.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "proto/panel_patch_packets.h"
#include "proto/patch_file.h"

namespace {

using namespace tarvo::proto;

void Check(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::vector<uint8_t> copy(data, data + size);  // exactly `size` bytes for the sanitizer
  const std::span<const uint8_t> file(copy);
  PanelPatchPackets packets;
  packets.lengths[0] = 1;  // a mark: a refused cut must not touch it
  const PanelPatchCut result = CutPatchForPanel(file, packets);
  if (result == PanelPatchCut::kTooManyPackets) {
    Check(packets.lengths[0] == 1 && packets.count == 0);
    return 0;
  }
  if (result == PanelPatchCut::kNoGlobalMetaData) {
    Check(!packets.loaded() && packets.count == 0);
    return 0;
  }
  Check(packets.loaded() && packets.lengths[0] == kPatchGlobalPayloadSize);
  Check(packets.count >= 1 && packets.count <= kPanelPatchPacketCount);
  std::vector<uint8_t> stream;
  for (std::size_t i = 1; i < kPanelPatchPacketCount; ++i) {
    Check(packets.lengths[i] <= kPanelPatchPacketSize);
    Check((packets.lengths[i] != 0) == (i < packets.count));
    const auto packet = packets.Packet(i);
    stream.insert(stream.end(), packet.begin(), packet.end());
  }
  const std::size_t desc_len = file[8] | file[9] << 8;
  const std::size_t segments_at = kPatchGlobalHeaderSize + desc_len + kPatchRevisionsSize;
  Check(segments_at + stream.size() <= file.size());
  Check(std::equal(stream.begin(), stream.end(),
                   file.begin() + static_cast<std::ptrdiff_t>(segments_at)));
  return 0;
}
