#pragma once
// PanelConfiguration: everything the control panel's configuration file holds, in the file's
// order, with the panel's start values as defaults. The panel copies its state into one to save it
// and takes the loaded values back from one; the file format lives in config_file_format.h.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "proto/bd_address.h"

namespace tarvo::smart {

inline constexpr std::size_t kConfigLinkRecordCount = 4;  // local ports 1 to 4
inline constexpr std::size_t kInquiryCapacity = 100;
inline constexpr std::size_t kInquiryNameSize = 31;  // 30 name bytes and the zero after them
inline constexpr std::size_t kClassOfDeviceSize = 3;
inline constexpr std::size_t kLocalNameSize = 31;  // 30 characters and their zero
inline constexpr std::size_t kPinSize = 38;
inline constexpr uint16_t kNvsImageFirstAddress = 287;
inline constexpr std::size_t kNvsImageSize = 552;  // NVS addresses 287 to 838
inline constexpr int kClassOfDeviceChoices = 4;    // "Smartphone", "PDA", "Handsfree", "Headset"
inline constexpr int kScanModeChoices = 7;         // "Both (Interlaced)" ... "None"
/// A choice byte for "nothing chosen".
inline constexpr uint8_t kNoChoiceByte = 0xFF;

struct ConfigLinkRecord {
  proto::BdAddress address{};  // least significant byte first
  uint8_t remote_port = 0;     // 0: no device stored

  bool operator==(const ConfigLinkRecord&) const = default;
};

struct ConfigInquiryEntry {
  proto::BdAddress address{};
  std::array<uint8_t, kClassOfDeviceSize> class_of_device{};  // least significant byte first
  std::array<uint8_t, kInquiryNameSize> name{};
  uint8_t name_length = 0;

  bool operator==(const ConfigInquiryEntry&) const = default;
};

/// The local service records' enable flags, records 0 to 5.
struct ServiceFlags {
  bool spp = false;
  bool dun_gw = false;
  bool voice_gw = false;
  bool headset = false;
  bool record4 = false;  // no control; kept for the file
  bool record5 = false;  // no control; kept for the file

  bool operator==(const ServiceFlags&) const = default;
};

struct PanelConfiguration {
  std::array<ConfigLinkRecord, kConfigLinkRecordCount> link_records{};
  std::array<ConfigInquiryEntry, kInquiryCapacity> inquiry{};
  uint8_t device_count = 0;  // at most kInquiryCapacity
  ServiceFlags services;
  int class_of_device_choice = -1;  // 0 to 3, -1 for none
  int scan_mode_choice = -1;        // index of the scan mode combo, -1 for none
  bool force_master = false;
  uint8_t modem_port = 0;  // ModemPortNumber: COM number, 0 for none
  std::string patch_path;
  proto::BdAddress local_address{};
  /// The stored name bytes as the module and "Set Name" keep them: the characters and their zero,
  /// `local_name_length` of them (0 before any name is known).
  std::array<uint8_t, kLocalNameSize> local_name{};
  uint8_t local_name_length = 0;
  std::array<uint8_t, kPinSize> pin{};
  uint8_t pin_length = 0;
  std::array<uint8_t, kNvsImageSize> nvs = FilledNvsImage();

  static constexpr std::array<uint8_t, kNvsImageSize> FilledNvsImage() {
    std::array<uint8_t, kNvsImageSize> image{};
    image.fill(0xFF);
    return image;
  }

  bool operator==(const PanelConfiguration&) const = default;
};

}  // namespace tarvo::smart
