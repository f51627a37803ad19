#include "smart/ui/panel_patch.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <vector>

#include "proto/panel_patch_packets.h"
#include "smart/module/setup_entries.h"

namespace tarvo::smart {
namespace {

inline constexpr std::string_view kPatchCaption = "";
inline constexpr std::string_view kPatchNoMetaData =
    "The patch file ends before its global meta data and cannot be loaded.";

// The whole file, or one byte more than `limit` when it is larger; nullopt when it cannot be read.
std::optional<std::vector<uint8_t>> ReadUpTo(const std::string& path, std::size_t limit) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::vector<uint8_t> bytes(limit + 1);
  in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (in.bad()) return std::nullopt;
  bytes.resize(static_cast<std::size_t>(in.gcount()));
  return bytes;
}

}  // namespace

void PanelPatch::Fail(std::string_view text) {
  app_.dialogs().ShowMessage(text, kPatchCaption, platform::MessageIcon::kError);
}

std::string PanelPatch::SelectPatch() {
  const auto chosen = app_.dialogs().OpenFileName("", kPatchFilter, kPatchExtension, "");
  if (!chosen) return "";
  return Load(*chosen) == PatchLoad::kLoaded ? *chosen : "";
}

PatchLoad PanelPatch::Load(const std::string& path) {
  std::error_code error;
  if (!std::filesystem::exists(path, error)) {
    Fail(kPatchMissing);
    return PatchLoad::kFailed;
  }
  const auto bytes = ReadUpTo(path, kPatchFileLimit);
  if (!bytes) {
    Fail(kPatchCannotOpen);
    return PatchLoad::kFailed;
  }
  if (bytes->size() > kPatchFileLimit) {
    Fail(proto::kPanelPatchTooBigText);
    return PatchLoad::kFailed;
  }
  proto::PanelPatchPackets packets;
  switch (proto::CutPatchForPanel(*bytes, packets)) {
    case proto::PanelPatchCut::kLoaded: break;
    case proto::PanelPatchCut::kTooManyPackets:
      Fail(proto::kPanelPatchTooBigText);
      return PatchLoad::kFailed;
    case proto::PanelPatchCut::kNoGlobalMetaData:
      app_.PatchPackets.clear();
      Fail(kPatchNoMetaData);
      return PatchLoad::kFailed;
  }
  // Only the packets this file fills: the download can never reach a buffer of an older patch.
  app_.PatchPackets.clear();
  for (std::size_t i = 0; i < packets.count; ++i) {
    const auto packet = packets.Packet(i);
    app_.PatchPackets.emplace_back(packet.begin(), packet.end());
  }
  app_.PatchPacketIndex = 0;
  path_ = path;
  return PatchLoad::kLoaded;
}

void PanelPatch::PatchNow() {
  if (!app_.PatchLoaded()) {
    app_.dialogs().ShowMessage(kSelectPatchFirst, kPatchCaption, platform::MessageIcon::kWarning);
    return;
  }
  StartPatchDownload(app_);
}

}  // namespace tarvo::smart
