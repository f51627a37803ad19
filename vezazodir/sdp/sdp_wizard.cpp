#include "vezazodir/sdp/sdp_wizard.h"

namespace tarvo::vezazodir {
namespace {

constexpr std::string_view kIntroLines[] = {
    "Use this wizard to create an SDP record for one",
    "of the profiles listed below.",
    "",
    "Select a profile, press Next and fill-in appropriate",
    "values for the profile parameters.",
    "A STORE_SDP_RECORD message is generated",
    "when the Generate button is pressed. The mes-",
    "sage generated can either be sent to the Tarvo",
    "module or stored in the dir file.",
};

constexpr SdpWizardEntry kEntries[] = {
    {"Serial Port", SdpProfile::kSerialPort},
    {"Headset", SdpProfile::kHeadset},
    {"Headset Audio Gateway", SdpProfile::kHeadsetGateway},
    {"Handsfree", SdpProfile::kHandsfree},
    {"Handsfree Audio Gateway", SdpProfile::kHandsfreeGateway},
    {"Dial-up Networking (DUN)", SdpProfile::kDun},
    {"Fax", SdpProfile::kFax},
    {"OBEX Object Push Server", SdpProfile::kOppServer},
    {"OBEX FTP Server", SdpProfile::kFtpServer},
    {"OBEX Sync Server (IrMCSync)", SdpProfile::kSyncServer},
    {"OBEX Sync Client (IrMCSyncCommand)", SdpProfile::kSyncClient},
    {"BIP Responder Service", std::nullopt},
    {"BIP Referenced Objects Service", std::nullopt},
    {"BIP Archived Objects Service", std::nullopt},
};

constexpr std::size_t kInitialEntry = 1;  // Headset

}  // namespace

SdpWizard::SdpWizard() : selected_(kInitialEntry) {}

std::span<const std::string_view> SdpWizard::IntroLines() {
  return kIntroLines;
}

std::span<const SdpWizardEntry> SdpWizard::Entries() {
  return kEntries;
}

bool SdpWizard::Select(std::size_t index) {
  if (index >= Entries().size() || !Entries()[index].enabled()) return false;
  selected_ = index;
  return true;
}

SdpPage& SdpWizard::Page(SdpProfile profile) {
  auto& page = pages_.at(static_cast<std::size_t>(profile));
  if (!page) page = std::make_unique<SdpPage>(profile);
  return *page;
}

}  // namespace tarvo::vezazodir
