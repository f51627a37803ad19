#pragma once
// SdpWizard: the model of the first page of the service record builder (TCreateSdpRecordForm): the
// explanation, the profile choice, and one page model per profile that keeps its settings while the
// user goes back and forth between the pages.

#include <array>
#include <cstddef>
#include <memory>
#include <optional>
#include <span>
#include <string_view>

#include "vezazodir/sdp/sdp_page.h"
#include "vezazodir/sdp/sdp_profiles.h"

namespace tarvo::vezazodir {

inline constexpr std::string_view kSdpMenuItem = "Create &Service Record";
inline constexpr std::string_view kSdpWizardCaption = "Create SDP Record";
inline constexpr std::string_view kSdpProfileGroup = "Profile";
inline constexpr std::string_view kSdpNextButton = "&Next >";
inline constexpr std::string_view kSdpCancelButton = "&Cancel";

/// A radio button of the "Profile" group; the imaging entries have no profile and are disabled.
struct SdpWizardEntry {
  std::string_view label;
  std::optional<SdpProfile> profile;
  bool enabled() const { return profile.has_value(); }
};

class SdpWizard {
 public:
  SdpWizard();

  /// The lines of the read-only text box.
  static std::span<const std::string_view> IntroLines();
  /// The radio buttons of the "Profile" group, in their order.
  static std::span<const SdpWizardEntry> Entries();

  /// The selected entry (initially "Headset").
  std::size_t Selected() const { return selected_; }
  /// Selects an entry; a disabled or unknown one is refused (false).
  bool Select(std::size_t index);

  /// "&Next >": the page of the selected profile, with the settings it had when last left.
  SdpPage& Next() { return Page(*Entries()[selected_].profile); }
  SdpPage& Page(SdpProfile profile);

 private:
  std::size_t selected_;
  std::array<std::unique_ptr<SdpPage>, kSdpProfileCount> pages_;
};

}  // namespace tarvo::vezazodir
