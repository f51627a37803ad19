#pragma once
// The profiles the service record builder knows: each page's class, caption and initial service
// name, the service classes, the protocol list form, the profile descriptor, and the page's own
// controls with their texts, initial states and the attributes they produce.

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace tarvo::vezazodir {

enum class SdpProfile : uint8_t {
  kSerialPort,
  kHeadset,
  kHeadsetGateway,
  kHandsfree,
  kHandsfreeGateway,
  kDun,
  kFax,
  kOppServer,
  kFtpServer,
  kSyncServer,
  kSyncClient,
};
inline constexpr std::size_t kSdpProfileCount = 11;

/// How a page's option boxes become attributes.
enum class SdpOptionEncoding : uint8_t {
  kNone,                // no boxes
  kBooleanEach,         // each box its own boolean attribute (`value` is the attribute identifier)
  kFeatureBits,         // one 2-byte integer of the ticked boxes' bits (`value` is the bit)
  kCodeSequence,        // a sequence of 1-byte codes of the ticked boxes (`value` is the code),
                        // left out when none is ticked
  kCodeSequenceAlways,  // the same, written as an empty sequence when none is ticked
};

/// A check box of a profile page.
struct SdpOption {
  std::string_view key;    // its name on the command line
  std::string_view label;  // the box's text
  bool initially_checked;
  uint16_t value;  // by the page's encoding: attribute identifier, bit or code
};

/// A pair of radio buttons whose choice is a 1-byte integer attribute (1 for the first button).
struct SdpRadioChoice {
  std::string_view key;  // its name on the command line: set = first button, clear = second
  std::string_view group;
  std::string_view first_label;
  std::string_view second_label;
  bool initially_first;
  uint16_t attribute;
};

struct SdpProfileInfo {
  SdpProfile profile;
  std::string_view key;         // its name on the command line
  std::string_view entry;       // the radio button on the first page
  std::string_view page_class;  // the form class of its page
  std::string_view caption;
  std::string_view service_name;  // initial text of the name box
  uint16_t classes[2];            // service class ID list (attribute 0x0001)
  uint8_t class_count;
  bool obex;              // the protocol list carries OBEX
  uint16_t profile_uuid;  // profile descriptor (attribute 0x0009)
  uint16_t profile_version;
  const SdpRadioChoice* radio;     // written before the options; null when the page has none
  std::string_view options_group;  // caption of the group holding the boxes ("" when untitled)
  SdpOptionEncoding encoding;
  uint16_t options_attribute;  // for kFeatureBits and the code sequences
  std::span<const SdpOption> options;
};

/// Every profile, in the order of SdpProfile.
std::span<const SdpProfileInfo> SdpProfiles();
const SdpProfileInfo& ProfileInfo(SdpProfile profile);
/// By command-line name; nullopt when there is none.
std::optional<SdpProfile> FindSdpProfile(std::string_view key);

/// The four boxes of the "Security Setting" group, in their order, with the flag each sets.
struct SdpSecurityBox {
  std::string_view key;
  std::string_view label;
  uint8_t flag;  // in the authentication byte (offset 7) or the encryption byte (offset 8)
  bool encryption;
};
inline constexpr std::size_t kSdpSecurityBoxCount = 4;
std::span<const SdpSecurityBox, kSdpSecurityBoxCount> SdpSecurityBoxes();

}  // namespace tarvo::vezazodir
