#pragma once
// SdpPage: the model of one profile page (TGenericSdpForm and the pages built on it): the security
// boxes, the local port box, the service name box and the profile's own boxes, in their initial
// states, and "&Create", which checks the values and builds the STORE_SDP_RECORD frame that the
// window hands to the packet editor (LoadPacketIntoEditor).

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/user_dialogs.h"
#include "vezazodir/sdp/sdp_profiles.h"
#include "vezazodir/sdp/store_sdp_record.h"

namespace tarvo::vezazodir {

// Texts every profile page shows.
inline constexpr std::string_view kSdpSecurityGroup = "Security Setting";
inline constexpr std::string_view kSdpSettingsGroup = "Profile Settings";
inline constexpr std::string_view kSdpLocalPortLabel = "Local Port Number";
inline constexpr std::string_view kSdpServiceNameLabel = "Service Name";
inline constexpr std::string_view kSdpInitialPortText = "1";
inline constexpr std::string_view kSdpCreateButton = "&Create";  // the default button
inline constexpr std::string_view kSdpBackButton = "< &Back";    // also the Escape key
inline constexpr std::string_view kSdpCloseButton = "C&lose";

class SdpPage {
 public:
  explicit SdpPage(SdpProfile profile);

  const SdpProfileInfo& info() const { return info_; }

  /// The port box (an editable list offering 1 to 30).
  const std::string& PortText() const { return port_text_; }
  void SetPortText(std::string text) { port_text_ = std::move(text); }
  /// The name box: one byte per character.
  const std::string& ServiceName() const { return service_name_; }
  void SetServiceName(std::string name) { service_name_ = std::move(name); }

  /// The "Security Setting" boxes, in the order of SdpSecurityBoxes().
  bool SecurityChecked(std::size_t index) const { return security_.at(index); }
  void SetSecurityChecked(std::size_t index, bool on) { security_.at(index) = on; }
  /// The profile's boxes, in the order of info().options.
  bool OptionChecked(std::size_t index) const;
  void SetOptionChecked(std::size_t index, bool on);
  /// The radio choice (info().radio): true when its first button is selected.
  bool RadioFirst() const { return radio_first_; }
  void SetRadioFirst(bool first) { radio_first_ = first; }

  /// Ticks or clears a security box, a profile box or the radio choice by its command-line name.
  /// False when this page has no such box.
  bool SetBox(std::string_view key, bool on);

  /// "&Create": reads the port and checks it and the name's length. On success the whole frame
  /// (length and checksum left for the editor); otherwise the message was shown and nothing is
  /// built. The page keeps its values either way.
  std::optional<std::vector<uint8_t>> Create(platform::UserDialogs& dialogs) const;

 private:
  const SdpProfileInfo& info_;
  std::string port_text_;
  std::string service_name_;
  std::array<bool, kSdpSecurityBoxCount> security_{};
  std::array<bool, kMaxSdpOptions> options_{};
  bool radio_first_ = false;
};

}  // namespace tarvo::vezazodir
