#include "vezazodir/sdp/sdp_page.h"

#include "vezazodir/tools/tool_interfaces.h"

namespace tarvo::vezazodir {

SdpPage::SdpPage(SdpProfile profile)
    : info_(ProfileInfo(profile)),
      port_text_(kSdpInitialPortText),
      service_name_(info_.service_name) {
  security_.fill(true);
  for (std::size_t i = 0; i < info_.options.size(); ++i) {
    options_[i] = info_.options[i].initially_checked;
  }
  radio_first_ = info_.radio != nullptr && info_.radio->initially_first;
}

bool SdpPage::OptionChecked(std::size_t index) const {
  return index < info_.options.size() && options_[index];
}

void SdpPage::SetOptionChecked(std::size_t index, bool on) {
  if (index < info_.options.size()) options_[index] = on;
}

bool SdpPage::SetBox(std::string_view key, bool on) {
  const auto security = SdpSecurityBoxes();
  for (std::size_t i = 0; i < security.size(); ++i) {
    if (security[i].key == key) {
      security_[i] = on;
      return true;
    }
  }
  for (std::size_t i = 0; i < info_.options.size(); ++i) {
    if (info_.options[i].key == key) {
      options_[i] = on;
      return true;
    }
  }
  if (info_.radio != nullptr && info_.radio->key == key) {
    radio_first_ = on;
    return true;
  }
  return false;
}

std::optional<std::vector<uint8_t>> SdpPage::Create(platform::UserDialogs& dialogs) const {
  const int port = ParseLocalPort(port_text_);
  if (port < kMinLocalPort || port > kMaxLocalPort) {
    dialogs.ShowMessage(kInvalidLocalPortText, kPlainMessageCaption, platform::MessageIcon::kNone);
    return std::nullopt;
  }
  SdpRecordSettings settings;
  settings.profile = info_.profile;
  settings.local_port = static_cast<uint8_t>(port);
  const auto boxes = SdpSecurityBoxes();
  for (std::size_t i = 0; i < boxes.size(); ++i) {
    if (!security_[i]) continue;
    (boxes[i].encryption ? settings.encryption : settings.authentication) |= boxes[i].flag;
  }
  settings.radio_first = radio_first_;
  settings.options = options_;
  // A longer name would overflow its one-byte length or the 340 bytes the editor holds.
  const std::size_t max_name = MaxServiceNameLength(settings);
  if (service_name_.size() > max_name) {
    dialogs.ShowMessage(ServiceNameTooLongText(service_name_.size(), max_name),
                        kPlainMessageCaption, platform::MessageIcon::kNone);
    return std::nullopt;
  }
  settings.service_name = service_name_;
  return BuildStoreSdpRecord(settings);
}

}  // namespace tarvo::vezazodir
