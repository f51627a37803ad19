#include "smart/module/at_senders.h"

#include <span>
#include <string>

#include "smart/module/data_senders.h"
#include "smart/module/panel_app.h"

namespace tarvo::smart {

namespace {

bool SendText(PanelApp& app, uint8_t port, std::string_view text) {
  return SendSppData(app, port,
                     std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}

std::string WithDigits(std::string_view before, std::array<char, 2> digits,
                       std::string_view after) {
  std::string text(before);
  text.append(digits.begin(), digits.end());
  text.append(after);
  return text;
}

}  // namespace

std::array<char, 2> LevelDigits(uint8_t level) {
  return {static_cast<char>('0' + level / 10 % 10), static_cast<char>('0' + level % 10)};
}

bool SendOk(PanelApp& app, uint8_t port) {
  return SendText(app, port, "\r\nOK\r\n");
}

bool SendError(PanelApp& app, uint8_t port) {
  return SendText(app, port, "\r\nERROR\r\n");
}

bool SendRing(PanelApp& app, uint8_t port) {
  return SendText(app, port, "\r\nRING\r\n");
}

bool SendKeypad(PanelApp& app, uint8_t port, std::string_view text) {
  std::string line = "AT+CKPD=";
  line.append(text);
  line.push_back('\r');
  return SendText(app, port, line);
}

bool SendMicGain(PanelApp& app, uint8_t port) {
  return SendText(app, port, WithDigits("AT+VGM=", LevelDigits(app.mic_gain), "\r"));
}

bool SendSpeakerGain(PanelApp& app, uint8_t port) {
  return SendText(app, port, WithDigits("AT+VGS=", LevelDigits(app.speaker_volume), "\r"));
}

bool SendMicIndication(PanelApp& app, uint8_t port, std::array<char, 2> digits) {
  return SendText(app, port, WithDigits("\r\n+VGM=", digits, "\r\n"));
}

bool SendSpeakerIndication(PanelApp& app, uint8_t port, std::array<char, 2> digits) {
  return SendText(app, port, WithDigits("\r\n+VGS:", digits, "\r\n"));
}

std::optional<AtLine> TakeAtLine(PanelApp& app, std::size_t record, uint8_t port, AtMode mode) {
  const AtLine line = ParseAtLine(app.links[record].at, mode);
  if (!line.line_found) return std::nullopt;
  if (!line.recognised) {
    SendError(app, port);
    return std::nullopt;
  }
  return line;
}

}  // namespace tarvo::smart
