#pragma once
// "Save Config" and "Load Config": the file choosers, the messages and the reading and writing of
// the configuration file. Talking to the module is not done here: LoadConfig hands back, in order,
// what the panel must do with the loaded values, and the panel runs those steps with its own
// actions.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/user_dialogs.h"
#include "smart/ui/panel_configuration.h"

namespace tarvo::smart {

inline constexpr std::string_view kConfigFilter = "Configfiles (*.cfg)|*.cfg|All Files (*.*)|*.*";
inline constexpr std::string_view kConfigExtension = ".cfg";
inline constexpr std::string_view kConfigInitialName = "TVSmartconfig.cfg";

inline constexpr std::string_view kConfigSaved = "Configuration successfully saved.";
inline constexpr std::string_view kConfigSaveFailed = "Failed to save configuration.";
inline constexpr std::string_view kConfigLoaded = "Configuration successfully loaded.";
inline constexpr std::string_view kConfigMissing = "Failed to open configuration file.";
inline constexpr std::string_view kFileOpenFailed = "Failed to open file.";
inline constexpr std::string_view kLoadNeedsPort =
    "Please first connect to your device before loading the config file!";
inline constexpr std::string_view kLoadNeedsPortCaption = "UART not connected";

/// "Save Config": asks for the file (no overwrite question) and replaces it whole, through a
/// temporary file renamed over it, so a failed save never leaves a half-written file. Shows
/// kConfigSaved, or kConfigSaveFailed for a cancelled or failed save. Returns whether it saved.
bool SaveConfig(platform::UserDialogs& dialogs, const PanelConfiguration& config);

/// What the panel does after LoadConfig, in this order (each step is one action of the panel).
enum class ConfigLoadStep : uint8_t {
  kSendReset,             // the firmware version is still unknown: RESET first
  kShowSettings,          // service boxes, Modem Port combo, class of device, "Force Master",
                          // scan mode combo, patch path edit; then write the controls
  kLoadPatch,             // load the patch at the loaded path without a dialog
  kShowNameAndPin,        // name edit, PIN edit (empty for a PIN of length 0)
  kSetLocalAddress,       // no EEPROM: address edit, then the "Set BDAddr" action
  kSetName,               // the "Set Name" action
  kSetPin,                // the "Set Pin" action
  kEnableSpp,             // the "SPP" service action
  kEnableDunGw,           // the "DUN GW" service action
  kEnableVoiceGw,         // the "Voice GW" service action
  kEnableHeadset,         // the "Headset" service action
  kStoreClassOfDevice,    // the class of device action
  kSetScanMode,           // the scan mode action
  kCheckUseStoredDevice,  // the audio gateway's link record holds a device: tick the box
  kShowReport,            // show ConfigLoadPlan::report as a message
  kForceMaster,           // CurrentOperation := 110, then the "Force Master" action
};

struct ConfigLoadPlan {
  /// The configuration to take over; nullopt when nothing was loaded.
  std::optional<PanelConfiguration> configuration;
  std::vector<ConfigLoadStep> steps;
  /// kConfigLoaded, or for a file that ends early a text that says so.
  std::string report;
};

/// The panel state LoadConfig looks at.
struct ConfigLoadContext {
  bool module_port_open = false;
  uint16_t firmware_version = 0;
  bool has_eeprom = true;
};

/// "Load Config". `current` is the panel's state: fields a short file does not hold keep it.
/// Messages about the port and the file are shown here; everything else is in the plan.
ConfigLoadPlan LoadConfig(platform::UserDialogs& dialogs, const ConfigLoadContext& context,
                          const PanelConfiguration& current);

/// The report for a file that ends before `missing_field`.
std::string IncompleteConfigReport(std::string_view missing_field);

}  // namespace tarvo::smart
