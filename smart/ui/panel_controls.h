#pragma once
// What the panel dialog shows: the values its controls exchange with the core (PanelControls), the
// rest of its look that the core decides (PanelIndicators), and the fixed lists of its combos. A
// widget layer copies PanelControls from its widgets before it calls an action and shows both
// structs again when the controller reports a change.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace tarvo::smart {

/// The button Enter runs.
enum class DefaultButton : uint8_t { kClose, kConnect, kSetBdAddr, kSetName, kSetPin, kSend };

/// The edits whose focus chooses the default button.
enum class PanelEdit : uint8_t { kAddress, kName, kPin, kSppData };

/// The local service boxes, in the order of their service records.
enum class ServiceBox : uint8_t { kSpp, kDunGw, kVoiceGw, kHeadset };
inline constexpr std::size_t kServiceBoxes = 4;

struct PanelControls {
  std::array<bool, kServiceBoxes> services{};  // "SPP", "DUN GW", "Voice GW", "Headset"
  int class_of_device = -1;                    // "Smartphone" ... "Headset"; -1 none
  std::string name;
  std::string pin;
  std::string address;
  int device = -1;  // line of the device combo; -1 none
  std::string spp_data;
  bool status_filter = false;
  bool force_master = false;
  bool pairing_mode = false;
  bool no_eeprom = false;
  bool auto_baud = false;
  bool dun = false;
  bool save_log = false;
  bool use_stored_device = false;
  int com_port = 0;     // index into kComPortEntries
  int speed = 7;        // index into kSpeedEntries ("115200")
  int scan_mode = -1;   // index into kScanModeEntries; -1 none
  int modem_port = -1;  // index into kComPortEntries; -1 none
  std::string patch_path;

  bool operator==(const PanelControls&) const = default;
};

struct PanelIndicators {
  std::string connect_caption = "Connect";
  std::string spp_connect_caption = "Connect";
  bool spp_led = false;
  bool dun_led = false;
  bool hsag_led = false;
  bool hs_led = false;
  bool acl_led = false;
  std::string acl_count = "0";
  bool select_patch_enabled = true;
  bool patch_now_enabled = true;
  bool no_eeprom_enabled = true;
  bool patch_path_enabled = true;
  bool auto_baud_enabled = true;
  bool general_init_enabled = true;
  /// An operation that captured the mouse runs: the dialog shows the wait cursor.
  bool wait_cursor = false;
  DefaultButton default_button = DefaultButton::kClose;

  bool operator==(const PanelIndicators&) const = default;
};

inline constexpr std::string_view kPanelTitle = "TV Smart v1.3.0.6";

inline constexpr std::array<std::string_view, 20> kComPortEntries = {
    "COM1",  "COM2",  "COM3",  "COM4",  "COM5",  "COM6",  "COM7",  "COM8",  "COM9",  "COM10",
    "COM11", "COM12", "COM13", "COM14", "COM15", "COM16", "COM17", "COM18", "COM19", "COM20"};

inline constexpr std::array<uint32_t, 11> kSpeedEntries = {
    2400, 4800, 7200, 9600, 19200, 38400, 57600, 115200, 230400, 460800, 921600};

struct ScanModeEntry {
  std::string_view text;
  uint8_t connectable;
  uint8_t discoverable;
};
inline constexpr std::array<ScanModeEntry, 7> kScanModeEntries = {{
    {"Both (Interlaced)", 0x81, 0x81},
    {"Both", 0x01, 0x01},
    {"Connectable (Interlaced)", 0x81, 0x00},
    {"Connectable", 0x01, 0x00},
    {"Discoverable (Interlaced)", 0x00, 0x81},
    {"Discoverable", 0x00, 0x01},
    {"None", 0x00, 0x00},
}};
inline constexpr int kScanBothInterlaced = 0;
inline constexpr int kScanBoth = 1;
inline constexpr int kScanConnectableInterlaced = 2;
inline constexpr int kScanConnectable = 3;
inline constexpr int kScanNone = 6;

struct ClassOfDeviceEntry {
  std::string_view text;
  std::array<uint8_t, 3> bytes;  // least significant first, as sent
};
inline constexpr std::array<ClassOfDeviceEntry, 4> kClassOfDeviceEntries = {{
    {"Smartphone", {0x04, 0x02, 0x60}},
    {"PDA", {0x10, 0x01, 0x60}},
    {"Handsfree", {0x08, 0x04, 0x20}},
    {"Headset", {0x04, 0x04, 0x20}},
}};

}  // namespace tarvo::smart
