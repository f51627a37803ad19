#pragma once
// The UART settings of the configuration form (TConfigForm) without its widgets: the controls'
// state, their key filter and leave rules, the five keys of the settings file, and the open that
// applies them (ApplyUartSettings).
//
// A port or speed text that is not a whole number (the key filter lets a point through), a speed
// of 0, or a port number that names no device never reaches the port: the open is refused with
// "Cannot open UART" and the reason on a second line, and the key is not written to the file.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/ini_file.h"
#include "platform/serial_types.h"
#include "platform/user_dialogs.h"
#include "vezazodir/transport/line_options.h"
#include "vezazodir/transport/uart_port.h"

namespace tarvo::vezazodir {

inline constexpr std::string_view kSettingsSection = "Settings";
inline constexpr std::size_t kPortEditMaxLength = 2;
inline constexpr std::size_t kBpsEditMaxLength = 8;

/// The form's controls. The defaults are the form's own; the settings file replaces the port and
/// the speed at start (where its keys are missing, with 1 and 115200).
struct UartSettings {
  std::string port_text = "2";                              // PortEdit
  std::string speed_text = "115200";                        // BpsEdit
  platform::StopBits stop_bits = platform::StopBits::kOne;  // Rb1StopBit, Rb2StopBits
  platform::Parity parity = platform::Parity::kNone;  // RbParityNone, RbParityOdd, RbParityEven
  RtsMode rts_mode = RtsMode::kLowLevelDriver;        // RbLowLevel, RbHighLevel, RbManual
  bool cts = true;                                    // CtsCheckBox

  bool operator==(const UartSettings&) const = default;
};

/// PortEdit's and BpsEdit's key filter: the digits, backspace (8) and the point.
bool UartEditKeyPasses(char32_t key);
/// Leaving PortEdit: an empty text becomes "1".
void LeavePortEdit(std::string& text);
/// Leaving BpsEdit: an empty text or "0" becomes "9600".
void LeaveSpeedEdit(std::string& text);

/// LoadUartSettings: "ComPort", "Bps", "Parity", "StopBit", "Cts" into the controls (RTS is not
/// stored: it goes back to "Low-level driver"). A port or speed longer than its edit box holds
/// (ComPort=999) is refused for its default, so the form shows what is opened; the result then
/// says which, for a message. Empty when every value was taken.
std::string LoadUartSettings(const platform::IniFile& ini, UartSettings& settings);
/// SaveUartSettings (into `ini`; the caller writes the file): the same five keys. A port or speed
/// text that is not a whole number leaves its key as it was.
void SaveUartSettings(platform::IniFile& ini, const UartSettings& settings);

/// What UartOpen is called with.
struct UartOpenRequest {
  uint8_t port = 0;
  uint32_t speed = 0;
  LineOptions line_options;
};
/// The request for `settings`, or nullopt with `why` set to the reason it cannot be opened.
std::optional<UartOpenRequest> MakeUartOpenRequest(const UartSettings& settings, std::string& why);

/// ApplyUartSettings: closes an open port and opens it with `settings`. Returns the status
/// panel's text: "UART COM2    115200Bps", or "UART ERROR COM2" after "Cannot open UART"
/// (caption "Transport error", error icon).
std::string ApplyUartSettings(const UartSettings& settings, UartPort& port,
                              platform::UserDialogs& dialogs);

inline constexpr std::string_view kUartNotOpenStatus = "UART not open";
/// The status after the device went away under an open port.
inline constexpr std::string_view kUartClosedStatus = "UART closed";
inline constexpr std::string_view kUartInitialStatus = "UART Status";

}  // namespace tarvo::vezazodir
