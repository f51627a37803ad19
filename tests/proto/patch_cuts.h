#pragma once
// A whole patch file cut into WRITE_ROM_PATCH payloads by each program's own cutter, for tests that
// need every packet at once. The file must be complete; its CRCs may be wrong on purpose.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "proto/frame.h"
#include "proto/panel_patch_packets.h"
#include "proto/patch_file.h"
#include "proto/patch_packets.h"

namespace tarvo::testing {

inline std::vector<std::vector<uint8_t>> CutLikeWorkbench(std::span<const uint8_t> file) {
  proto::PatchPacketCutter cutter(file, proto::ParsePatchFile(file));
  std::array<uint8_t, proto::kMaxPayload> payload{};
  std::vector<std::vector<uint8_t>> packets;
  for (std::size_t n; (n = cutter.Next(payload)) != 0;) {
    packets.emplace_back(payload.begin(), payload.begin() + static_cast<std::ptrdiff_t>(n));
  }
  return packets;
}

/// Empty when the panel refuses the file.
inline std::vector<std::vector<uint8_t>> CutLikePanel(std::span<const uint8_t> file) {
  proto::PanelPatchPackets store;
  if (proto::CutPatchForPanel(file, store) != proto::PanelPatchCut::kLoaded) return {};
  std::vector<std::vector<uint8_t>> packets;
  for (std::size_t i = 0; i < store.count; ++i) {
    const auto packet = store.Packet(i);
    packets.emplace_back(packet.begin(), packet.end());
  }
  return packets;
}

}  // namespace tarvo::testing
