#include "vezazodir/main/uart_settings.h"

#include <charconv>
#include <limits>

#include "platform/com_ports.h"

namespace tarvo::vezazodir {
namespace {

constexpr std::string_view kComPortKey = "ComPort";
constexpr std::string_view kBpsKey = "Bps";
constexpr std::string_view kParityKey = "Parity";
constexpr std::string_view kStopBitKey = "StopBit";
constexpr std::string_view kCtsKey = "Cts";

// Digits only (the edits' filter lets a point through; "1.5" is no port and no speed).
template <typename Number>
std::optional<Number> WholeNumber(std::string_view text) {
  if (text.empty() || text.find_first_not_of("0123456789") != std::string_view::npos) {
    return std::nullopt;
  }
  Number value{};
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  return value;
}

}  // namespace

bool UartEditKeyPasses(char32_t key) {
  return key == U'\b' || key == U'.' || (key >= U'0' && key <= U'9');
}

void LeavePortEdit(std::string& text) {
  if (text.empty()) text = "1";
}

void LeaveSpeedEdit(std::string& text) {
  if (text.empty() || text == "0") text = "9600";
}

namespace {

// A stored number longer than its edit box holds would show clipped in the form while the port
// opened with all of it; it is refused for the default, and `refused` says so.
std::string FittingNumber(const platform::IniFile& ini, std::string_view key, int fallback,
                          std::size_t max_length, std::string& refused) {
  std::string text = std::to_string(ini.GetInt(kSettingsSection, key, fallback));
  if (text.size() <= max_length) return text;
  if (!refused.empty()) refused += "\n";
  refused += std::string(key) + "=" + text + " is longer than its box holds (" +
             std::to_string(max_length) + " digits); " + std::to_string(fallback) +
             " is used instead.";
  return std::to_string(fallback);
}

// The file's Parity values: 0 none, 1 odd, 2 even.
const char* StoredParity(platform::Parity parity) {
  switch (parity) {
    case platform::Parity::kOdd: return "1";
    case platform::Parity::kEven: return "2";
    default: return "0";
  }
}

}  // namespace

std::string LoadUartSettings(const platform::IniFile& ini, UartSettings& settings) {
  std::string refused;
  settings.port_text = FittingNumber(ini, kComPortKey, 1, kPortEditMaxLength, refused);
  settings.speed_text = FittingNumber(ini, kBpsKey, 115200, kBpsEditMaxLength, refused);
  switch (ini.GetInt(kSettingsSection, kParityKey, 0)) {
    case 1: settings.parity = platform::Parity::kOdd; break;
    case 2: settings.parity = platform::Parity::kEven; break;
    default: settings.parity = platform::Parity::kNone; break;
  }
  settings.stop_bits = ini.GetInt(kSettingsSection, kStopBitKey, 1) == 2 ? platform::StopBits::kTwo
                                                                         : platform::StopBits::kOne;
  settings.cts = ini.GetInt(kSettingsSection, kCtsKey, 1) != 0;
  settings.rts_mode = RtsMode::kLowLevelDriver;
  return refused;
}

void SaveUartSettings(platform::IniFile& ini, const UartSettings& settings) {
  if (const auto port = WholeNumber<int>(settings.port_text)) {
    ini.Set(kSettingsSection, kComPortKey, std::to_string(*port));
  }
  if (const auto speed = WholeNumber<int>(settings.speed_text)) {
    ini.Set(kSettingsSection, kBpsKey, std::to_string(*speed));
  }
  ini.Set(kSettingsSection, kParityKey, StoredParity(settings.parity));
  ini.Set(kSettingsSection, kStopBitKey,
          settings.stop_bits == platform::StopBits::kTwo ? "2" : "1");
  ini.Set(kSettingsSection, kCtsKey, settings.cts ? "1" : "0");
}

std::optional<UartOpenRequest> MakeUartOpenRequest(const UartSettings& settings, std::string& why) {
  const auto port = WholeNumber<unsigned>(settings.port_text);
  if (!port) {
    why = "The port number \"" + settings.port_text + "\" is not a whole number.";
    return std::nullopt;
  }
  if (*port == 0 || *port > platform::kMaxComPort) {
    why = "COM" + std::to_string(*port) + " names no port: the port numbers go from 1 to " +
          std::to_string(platform::kMaxComPort) + ".";
    return std::nullopt;
  }
  const auto speed = WholeNumber<uint32_t>(settings.speed_text);
  if (!speed) {
    why = "The speed \"" + settings.speed_text + "\" is not a whole number of bits per second.";
    return std::nullopt;
  }
  if (*speed == 0) {
    why = "A speed of 0 bits per second is not possible.";
    return std::nullopt;
  }
  // The form offers no mark or space parity; should one arrive, the line gets none, as the file
  // stores it.
  const platform::Parity parity =
      settings.parity == platform::Parity::kOdd || settings.parity == platform::Parity::kEven
          ? settings.parity
          : platform::Parity::kNone;
  return UartOpenRequest{static_cast<uint8_t>(*port), *speed,
                         LineOptions{parity, settings.stop_bits, settings.cts, settings.rts_mode}};
}

std::string ApplyUartSettings(const UartSettings& settings, UartPort& port,
                              platform::UserDialogs& dialogs) {
  std::string why;
  const auto request = MakeUartOpenRequest(settings, why);
  if (request && port.UartOpen(request->port, request->speed, request->line_options)) {
    return "UART COM" + std::to_string(request->port) + "    " + std::to_string(request->speed) +
           "Bps";
  }
  if (!request) port.UartClose();  // as a failed open does: the old settings are gone
  std::string text = "Cannot open UART";
  if (!request) text += "\n" + why;
  dialogs.ShowMessage(text, "Transport error", platform::MessageIcon::kError);
  return "UART ERROR COM" + settings.port_text;
}

}  // namespace tarvo::vezazodir
