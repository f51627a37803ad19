#include "platform/com_port_option.h"

#include "platform/telnet_encoding.h"

namespace tarvo::platform::comport {

void AppendCommand(std::vector<uint8_t>& out, uint8_t command, std::span<const uint8_t> value) {
  out.insert(out.end(), {telnet::kIac, telnet::kSb, telnet::kComPortOption});
  const uint8_t head[] = {command};
  telnet::AppendEscaped(out, head);
  telnet::AppendEscaped(out, value);
  out.insert(out.end(), {telnet::kIac, telnet::kSe});
}

void AppendCommand(std::vector<uint8_t>& out, uint8_t command, uint8_t value) {
  const uint8_t bytes[] = {value};
  AppendCommand(out, command, bytes);
}

void AppendBaudRate(std::vector<uint8_t>& out, uint8_t command, uint32_t speed) {
  const uint8_t value[] = {static_cast<uint8_t>(speed >> 24), static_cast<uint8_t>(speed >> 16),
                           static_cast<uint8_t>(speed >> 8), static_cast<uint8_t>(speed)};
  AppendCommand(out, command, value);
}

std::optional<uint32_t> ReadBaudRate(std::span<const uint8_t> value) {
  if (value.size() != 4) return std::nullopt;
  return static_cast<uint32_t>(value[0]) << 24 | static_cast<uint32_t>(value[1]) << 16 |
         static_cast<uint32_t>(value[2]) << 8 | value[3];
}

uint8_t ParityValue(Parity parity) {
  switch (parity) {
    case Parity::kNone: return kParityNone;
    case Parity::kOdd: return kParityOdd;
    case Parity::kEven: return kParityEven;
    case Parity::kMark: return kParityMark;
    case Parity::kSpace: return kParitySpace;
  }
  return kParityNone;
}

std::optional<Parity> ParityFromValue(uint8_t value) {
  switch (value) {
    case kParityNone: return Parity::kNone;
    case kParityOdd: return Parity::kOdd;
    case kParityEven: return Parity::kEven;
    case kParityMark: return Parity::kMark;
    case kParitySpace: return Parity::kSpace;
    default: return std::nullopt;
  }
}

uint8_t StopSizeValue(StopBits stop_bits) {
  return stop_bits == StopBits::kTwo ? kStopTwo : kStopOne;
}

std::optional<StopBits> StopBitsFromValue(uint8_t value) {
  switch (value) {
    case kStopOne: return StopBits::kOne;
    case kStopTwo: return StopBits::kTwo;
    default: return std::nullopt;  // 1.5 stop bits: no such line here
  }
}

Control FlowValue(const LineSettings& settings) {
  if (settings.cts_output_flow || settings.rts_handshake) return kFlowHardware;
  return settings.xon_xoff ? kFlowXonXoff : kFlowNone;
}

void AppendSettings(std::vector<uint8_t>& out, const LineSettings& settings) {
  AppendBaudRate(out, kSetBaudRate, settings.speed);
  AppendCommand(out, kSetDataSize, uint8_t{8});
  AppendCommand(out, kSetParity, ParityValue(settings.parity));
  AppendCommand(out, kSetStopSize, StopSizeValue(settings.stop_bits));
  AppendCommand(out, kSetControl, FlowValue(settings));
  AppendCommand(out, kSetControl, settings.dtr ? kDtrOn : kDtrOff);
  if (!settings.rts_handshake) AppendCommand(out, kSetControl, settings.rts ? kRtsOn : kRtsOff);
}

}  // namespace tarvo::platform::comport
