#include "vezazodir/sdp/sdp_profiles.h"

#include <array>

namespace tarvo::vezazodir {
namespace {

constexpr SdpOption kHeadsetOptions[] = {
    {"remote-volume", "Remote audio volume control", false, 0x0302},
};

constexpr SdpOption kHandsfreeOptions[] = {
    {"ec-nr", "EC and/or NR function", false, 0x01},
    {"call-waiting", "Call waiting and three way calling", false, 0x02},
    {"cli", "CLI presentation capability", false, 0x04},
    {"voice-recognition", "Voice recognition activation", false, 0x08},
    {"remote-volume", "Remote volume control", false, 0x10},
};

constexpr SdpRadioChoice kRejectCall = {
    "reject-call", "Network", "Ability to reject a call", "No ability to reject a call",
    true,          0x0301};

constexpr SdpOption kHandsfreeGatewayOptions[] = {
    {"three-way", "Three-way calling", true, 0x01},
    {"ec-nr", "EC and/or NR function", false, 0x02},
    {"voice-recognition", "Voice recognition function", false, 0x04},
    {"inband-ring", "In-band ring tone capability", true, 0x08},
    {"voice-tag", "Attach a phone number to a voice tag", false, 0x10},
};

constexpr SdpOption kDunOptions[] = {
    {"audio-feedback", "Audio Feedback Support", false, 0x0305},
};

constexpr SdpOption kFaxOptions[] = {
    {"class1", "Fax Class 1 Support", false, 0x0302},
    {"class20", "Fax Class 2.0 Support", false, 0x0303},
    {"class2", "Fax Class 2 Support", false, 0x0304},
    {"audio-feedback", "Audio Feedback Support", false, 0x0305},
};

constexpr SdpOption kOppOptions[] = {
    {"vcard21", "vCard 2.1 (0x01)", false, 0x01},     {"vcard30", "vCard 3.0 (0x02)", false, 0x02},
    {"vcal10", "vCal 1.0 (0x03)", false, 0x03},       {"ical20", "iCal 2.0 (0x04)", false, 0x04},
    {"vnote", "vNote (0x05)", false, 0x05},           {"vmessage", "vMessage (0x06)", false, 0x06},
    {"any", "Any type of object (0xFF)", true, 0xFF},
};

constexpr SdpOption kSyncServerOptions[] = {
    {"phonebook", "Phonebook (0x01)", true, 0x01},
    {"calendar", "Calendar (0x03)", true, 0x03},
    {"notes", "Notes (0x05)", true, 0x05},
    {"messages", "Messages (0x06)", true, 0x06},
};

using E = SdpOptionEncoding;

const std::array<SdpProfileInfo, kSdpProfileCount> kProfiles = {{
    {SdpProfile::kSerialPort,
     "serial-port",
     "Serial Port",
     "TGenericSdpForm",
     "GenericSdpForm",
     "COM1",
     {0x1101, 0},
     1,
     false,
     0x1101,
     0x0100,
     nullptr,
     "",
     E::kNone,
     0,
     {}},
    {SdpProfile::kHeadset,
     "headset",
     "Headset",
     "THeadsetSdpForm",
     "Create Headset Service Record",
     "Headset",
     {0x1108, 0x1203},
     2,
     false,
     0x1108,
     0x0100,
     nullptr,
     "",
     E::kBooleanEach,
     0,
     kHeadsetOptions},
    {SdpProfile::kHeadsetGateway,
     "headset-gateway",
     "Headset Audio Gateway",
     "TGatewaySdpForm",
     "Create Gateway Service Record",
     "Voice Gateway",
     {0x1112, 0x1203},
     2,
     false,
     0x1108,
     0x0100,
     nullptr,
     "",
     E::kNone,
     0,
     {}},
    {SdpProfile::kHandsfree,
     "handsfree",
     "Handsfree",
     "THandsfreeSdpForm",
     "HandsfreeSdpForm",
     "Handsfree",
     {0x111E, 0x1203},
     2,
     false,
     0x111E,
     0x0101,
     nullptr,
     "Supported Features",
     E::kFeatureBits,
     0x0311,
     kHandsfreeOptions},
    {SdpProfile::kHandsfreeGateway,
     "handsfree-gateway",
     "Handsfree Audio Gateway",
     "THandsfreeAgwSdpForm",
     "Create Gateway Service Record",
     "Voice gateway",
     {0x111F, 0x1203},
     2,
     false,
     0x111E,
     0x0101,
     &kRejectCall,
     "",
     E::kFeatureBits,
     0x0311,
     kHandsfreeGatewayOptions},
    {SdpProfile::kDun,
     "dun",
     "Dial-up Networking (DUN)",
     "TDunSdpForm",
     "Create DUN Service Record",
     "Dial-up Networking",
     {0x1103, 0},
     1,
     false,
     0x1103,
     0x0100,
     nullptr,
     "",
     E::kBooleanEach,
     0,
     kDunOptions},
    {SdpProfile::kFax,
     "fax",
     "Fax",
     "TFaxSdpForm",
     "Create FAX Service Record",
     "Fax",
     {0x1111, 0x1204},
     2,
     false,
     0x1111,
     0x0100,
     nullptr,
     "",
     E::kBooleanEach,
     0,
     kFaxOptions},
    {SdpProfile::kOppServer,
     "opp-server",
     "OBEX Object Push Server",
     "TOPPServerSdpForm",
     "Create OPP Server Service Record",
     "OBEX Object Push",
     {0x1105, 0},
     1,
     true,
     0x1105,
     0x0100,
     nullptr,
     "Supported Formats",
     E::kCodeSequence,
     0x0303,
     kOppOptions},
    {SdpProfile::kFtpServer,
     "ftp-server",
     "OBEX FTP Server",
     "TFTPServerSdpForm",
     "Create FTP Server Service Record",
     "OBEX File Transfer",
     {0x1106, 0},
     1,
     true,
     0x1106,
     0x0100,
     nullptr,
     "",
     E::kNone,
     0,
     {}},
    {SdpProfile::kSyncServer,
     "sync-server",
     "OBEX Sync Server (IrMCSync)",
     "TSyncServerSdpForm",
     "Create Sync Server Service Record",
     "IrMC Synchronization",
     {0x1104, 0},
     1,
     true,
     0x1104,
     0x0100,
     nullptr,
     "Supported Data Stores",
     E::kCodeSequenceAlways,
     0x0301,
     kSyncServerOptions},
    {SdpProfile::kSyncClient,
     "sync-client",
     "OBEX Sync Client (IrMCSyncCommand)",
     "TSyncClientSdpForm",
     "Create Sync Client Service Record",
     "Sync Command Service",
     {0x1107, 0},
     1,
     true,
     0x1104,
     0x0100,
     nullptr,
     "",
     E::kNone,
     0,
     {}},
}};

constexpr std::array<SdpSecurityBox, kSdpSecurityBoxCount> kSecurityBoxes = {{
    {"auth-in", "Authenticate incoming connections", 0x02, false},
    {"auth-out", "Authenticate outgoing connections", 0x20, false},
    {"enc-in", "Enable encryption of incoming connections", 0x04, true},
    {"enc-out", "Enable encryption of outgoing connections", 0x40, true},
}};

}  // namespace

std::span<const SdpProfileInfo> SdpProfiles() {
  return kProfiles;
}

const SdpProfileInfo& ProfileInfo(SdpProfile profile) {
  return kProfiles.at(static_cast<std::size_t>(profile));
}

std::optional<SdpProfile> FindSdpProfile(std::string_view key) {
  for (const auto& info : kProfiles) {
    if (info.key == key) return info.profile;
  }
  return std::nullopt;
}

std::span<const SdpSecurityBox, kSdpSecurityBoxCount> SdpSecurityBoxes() {
  return kSecurityBoxes;
}

}  // namespace tarvo::vezazodir
