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

void LoadUartSettings(const platform::IniFile& ini, UartSettings& settings) {
  settings.port_text = std::to_string(ini.GetInt(kSettingsSection, kComPortKey, 1));
  settings.speed_text = std::to_string(ini.GetInt(kSettingsSection, kBpsKey, 115200));
  const int parity = ini.GetInt(kSettingsSection, kParityKey, 0);
  settings.parity = parity == 1 || parity == 2 ? static_cast<uint8_t>(parity) : 0;
  settings.two_stop_bits = ini.GetInt(kSettingsSection, kStopBitKey, 1) == 2;
  settings.cts = ini.GetInt(kSettingsSection, kCtsKey, 1) != 0;
  settings.rts_mode = RtsMode::kLowLevelDriver;
}

void SaveUartSettings(platform::IniFile& ini, const UartSettings& settings) {
  if (const auto port = WholeNumber<int>(settings.port_text)) {
    ini.Set(kSettingsSection, kComPortKey, std::to_string(*port));
  }
  if (const auto speed = WholeNumber<int>(settings.speed_text)) {
    ini.Set(kSettingsSection, kBpsKey, std::to_string(*speed));
  }
  ini.Set(kSettingsSection, kParityKey, std::to_string(settings.parity));
  ini.Set(kSettingsSection, kStopBitKey, settings.two_stop_bits ? "2" : "1");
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
  LineOptionFields fields;
  fields.parity = settings.parity <= 2 ? settings.parity : 0;
  fields.stop_bits = settings.two_stop_bits ? 2 : 1;
  fields.cts_flow = settings.cts;
  fields.rts_mode = settings.rts_mode;
  return UartOpenRequest{static_cast<uint8_t>(*port), *speed, MakeLineOptions(fields)};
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
