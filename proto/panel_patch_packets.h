#pragma once
// The control panel's rule for cutting a patch file into WRITE_ROM_PATCH payloads, done once when
// the file is chosen (the workbench's rule is patch_packets.h):
//   packet 0: PatchSize, FormatRev, NumSegs, FWRev, FWPRev (16 bytes), alone;
//   then the segments back to back from packet 1 on: each segment's 15 meta data bytes, then its
//   code, then at the end the 2 bytes of CheckSum. A packet that holds more than 332 bytes takes
//   nothing more, so it carries at most 333 bytes of code.
// Two rules keep every packet sound for the module: a meta data group never straddles two packets
// (it starts a new packet when fewer than 15 bytes of a packet's 340 are left) and neither does the
// CheckSum. A patch that needs more than the 10 packets the panel keeps is refused whole.
//
// Nothing is verified here (the module checks the CRCs during the download). A file that ends early
// is cut as far as it goes, except one that ends inside the 16 global bytes: that one loads
// nothing.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "proto/frame.h"

namespace tarvo::proto {

inline constexpr std::size_t kPanelPatchPacketCount = 10;
inline constexpr std::size_t kPanelPatchPacketSize = kMaxFrameSize;  // 340
/// A packet holding more than this many bytes takes no further code byte.
inline constexpr std::size_t kPanelPatchPacketFull = 332;

inline constexpr std::string_view kPanelPatchTooBigText =
    "The patch file needs more than 10 packets and cannot be loaded.";

/// The panel's patch store: 10 buffers of 340 bytes, the length of each, how many hold a packet.
struct PanelPatchPackets {
  std::array<std::array<uint8_t, kPanelPatchPacketSize>, kPanelPatchPacketCount> bytes{};
  std::array<uint16_t, kPanelPatchPacketCount> lengths{};
  std::size_t count = 0;

  /// A patch is loaded while packet 0 holds its global meta data.
  bool loaded() const { return lengths[0] != 0; }
  std::span<const uint8_t> Packet(std::size_t index) const {
    return std::span<const uint8_t>(bytes[index]).first(lengths[index]);
  }
};

enum class PanelPatchCut : uint8_t {
  kLoaded,
  kTooManyPackets,    // `packets` is left as it was
  kNoGlobalMetaData,  // the file ends before the 16 global bytes: `packets` now holds nothing
};

/// Cuts `file` into `packets`, replacing what they held. Never reads beyond `file`.
PanelPatchCut CutPatchForPanel(std::span<const uint8_t> file, PanelPatchPackets& packets);

}  // namespace tarvo::proto
