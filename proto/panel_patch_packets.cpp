#include "proto/panel_patch_packets.h"

#include <algorithm>
#include <optional>

#include "proto/patch_file.h"
#include "proto/payload_reader.h"

namespace tarvo::proto {
namespace {

// Fills the packets from 1 on. A group that must stay whole starts a new packet when it would not
// fit into the current one.
class PacketFiller {
 public:
  explicit PacketFiller(PanelPatchPackets& packets) : packets_(packets) {}

  bool overflowed() const { return overflowed_; }

  void AppendWhole(std::span<const uint8_t> group) {
    if (group.empty()) return;  // a file that ended before it: no packet is started for nothing
    if (Length() > kPanelPatchPacketFull || Length() + group.size() > kPanelPatchPacketSize) {
      NextPacket();
    }
    Append(group);
  }

  void AppendCode(std::span<const uint8_t> code) {
    while (!code.empty() && !overflowed_) {
      if (Length() > kPanelPatchPacketFull) NextPacket();
      const std::size_t room = kPanelPatchPacketFull + 1 - Length();
      const std::size_t count = std::min(room, code.size());
      Append(code.first(count));
      code = code.subspan(count);
    }
  }

  void Finish() {
    if (!overflowed_) packets_.count = current_ + (Length() > 0 ? 1 : 0);
  }

 private:
  std::size_t Length() const { return overflowed_ ? 0 : packets_.lengths[current_]; }

  void NextPacket() {
    if (Length() == 0) return;  // an empty packet takes any group
    if (++current_ == kPanelPatchPacketCount) overflowed_ = true;
  }

  void Append(std::span<const uint8_t> part) {
    if (overflowed_ || part.empty()) return;
    auto& length = packets_.lengths[current_];
    std::copy(part.begin(), part.end(), packets_.bytes[current_].begin() + length);
    length = static_cast<uint16_t>(length + part.size());
  }

  PanelPatchPackets& packets_;
  std::size_t current_ = 1;
  bool overflowed_ = false;
};

// Up to `count` bytes: a group the file ends inside is kept as far as the file holds it.
std::span<const uint8_t> TakeUpTo(PayloadReader& in, std::size_t count) {
  return *in.Take(std::min(count, in.remaining()));
}

}  // namespace

PanelPatchCut CutPatchForPanel(std::span<const uint8_t> file, PanelPatchPackets& packets) {
  PayloadReader in(file);
  const auto header = in.Take(8);
  const auto desc_len = in.U16();
  const bool described = desc_len && in.Skip(*desc_len);
  const auto revisions = described ? in.Take(kPatchRevisionsSize) : std::nullopt;
  if (!header || !revisions) {
    packets = PanelPatchPackets{};
    return PanelPatchCut::kNoGlobalMetaData;
  }
  const uint16_t num_segs = *U16At(*header, 6);

  PanelPatchPackets cut;
  std::copy(header->begin(), header->end(), cut.bytes[0].begin());
  std::copy(revisions->begin(), revisions->end(), cut.bytes[0].begin() + 8);
  cut.lengths[0] = kPatchGlobalPayloadSize;

  PacketFiller filler(cut);
  for (unsigned i = 0; i < num_segs && in.remaining() > 0 && !filler.overflowed(); ++i) {
    const auto meta = TakeUpTo(in, kPatchSegmentHeaderSize);
    filler.AppendWhole(meta);
    if (meta.size() < kPatchSegmentHeaderSize) break;
    const uint16_t code_len = *U16At(meta, 9);
    filler.AppendCode(TakeUpTo(in, code_len));
  }
  filler.AppendWhole(TakeUpTo(in, kPatchCheckSumSize));
  filler.Finish();
  if (filler.overflowed()) return PanelPatchCut::kTooManyPackets;
  packets = cut;
  return PanelPatchCut::kLoaded;
}

}  // namespace tarvo::proto
