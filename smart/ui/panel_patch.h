#pragma once
// The panel's patch file: "Select Patch" and the configuration's silent load cut the file into
// WRITE_ROM_PATCH payloads at once (proto/panel_patch_packets.h) and keep them in PanelApp;
// "Patch Now" then starts the download chain the setup machine runs (CurrentOperation 250).

#include <cstddef>
#include <string>
#include <string_view>

#include "smart/module/panel_app.h"
#include "smart/ui/forwarded_operations.h"

namespace tarvo::smart {

inline constexpr std::string_view kPatchFilter = "Patchfiles (*.rpf)|*.rpf|All Files (*.*)|*.*||";
inline constexpr std::string_view kPatchExtension = ".rpf";
inline constexpr std::string_view kPatchMissing = "Failed to open configuration file.";
inline constexpr std::string_view kPatchCannotOpen = "Failed to open file.";
inline constexpr std::string_view kSelectPatchFirst = "Please select a Patch file and try again.";
/// Larger files cannot be a patch the panel keeps (10 packets) even with a maximal description.
inline constexpr std::size_t kPatchFileLimit = 1 << 20;

enum class PatchLoad : uint8_t { kLoaded, kCancelled, kFailed };

class PanelPatch final : public PatchOperations {
 public:
  explicit PanelPatch(PanelApp& app) : app_(app) {}

  std::string SelectPatch() override;
  bool LoadPatch(const std::string& path) override { return Load(path) == PatchLoad::kLoaded; }
  void PatchNow() override;

  /// Reads and cuts `path` into the panel's packets; a refused file leaves them as they were.
  PatchLoad Load(const std::string& path);
  const std::string& path() const { return path_; }

 private:
  void Fail(std::string_view text);

  PanelApp& app_;
  std::string path_;
};

}  // namespace tarvo::smart
