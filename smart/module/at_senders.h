#pragma once
// The AT text the audio gateway (local port 3) and the headset (local port 4) send over their
// links, each as one SPP_SEND_DATA. Two-digit values go as two ASCII decimal digits, tens first.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "smart/module/at_line_parser.h"

namespace tarvo::smart {

class PanelApp;

inline constexpr uint8_t kAudioGatewayPort = 3;
inline constexpr uint8_t kHeadsetPort = 4;
/// The key code the panel presses: the headset's one button.
inline constexpr std::string_view kHeadsetButton = "200";

/// The two decimal digits of a level 0 to 99, tens first.
std::array<char, 2> LevelDigits(uint8_t level);

bool SendOk(PanelApp& app, uint8_t port);                             // "\r\nOK\r\n"
bool SendError(PanelApp& app, uint8_t port);                          // "\r\nERROR\r\n"
bool SendRing(PanelApp& app, uint8_t port);                           // "\r\nRING\r\n"
bool SendKeypad(PanelApp& app, uint8_t port, std::string_view text);  // "AT+CKPD=" text "\r"
bool SendMicGain(PanelApp& app, uint8_t port);      // "AT+VGM=" the microphone gain "\r"
bool SendSpeakerGain(PanelApp& app, uint8_t port);  // "AT+VGS=" the speaker volume "\r"
bool SendMicIndication(PanelApp& app, uint8_t port,
                       std::array<char, 2> digits);  // "\r\n+VGM=dd\r\n"
bool SendSpeakerIndication(PanelApp& app, uint8_t port,
                           std::array<char, 2> digits);  // "\r\n+VGS:dd\r\n"

/// The next complete line in link record `record`'s receive buffer, taken out of it. A line the
/// vocabulary does not know is answered with ERROR on `port` and not handed on; nullopt for that
/// and when no whole line is there yet.
std::optional<AtLine> TakeAtLine(PanelApp& app, std::size_t record, uint8_t port, AtMode mode);

}  // namespace tarvo::smart
