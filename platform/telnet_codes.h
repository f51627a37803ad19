#pragma once
// Byte values of the telnet protocol (RFC 854, RFC 856 binary transmission) and of the COM port
// control option (RFC 2217) that a network serial port speaks.

#include <cstdint>

namespace tarvo::platform::telnet {

// Commands (RFC 854). Each follows an IAC byte.
inline constexpr uint8_t kIac = 255;
inline constexpr uint8_t kDont = 254;
inline constexpr uint8_t kDo = 253;
inline constexpr uint8_t kWont = 252;
inline constexpr uint8_t kWill = 251;
inline constexpr uint8_t kSb = 250;  // subnegotiation begins
inline constexpr uint8_t kSe = 240;  // subnegotiation ends

// Options.
inline constexpr uint8_t kBinary = 0;
inline constexpr uint8_t kEcho = 1;
inline constexpr uint8_t kSuppressGoAhead = 3;
inline constexpr uint8_t kComPortOption = 44;

}  // namespace tarvo::platform::telnet

namespace tarvo::platform::comport {

// Commands of the COM port option as the client sends them; the server answers with the same
// command plus kServerOffset.
enum Command : uint8_t {
  kSignature = 0,
  kSetBaudRate = 1,
  kSetDataSize = 2,
  kSetParity = 3,
  kSetStopSize = 4,
  kSetControl = 5,
  kNotifyLineState = 6,
  kNotifyModemState = 7,
  kFlowControlSuspend = 8,
  kFlowControlResume = 9,
  kSetLineStateMask = 10,
  kSetModemStateMask = 11,
  kPurgeData = 12,
};
inline constexpr uint8_t kServerOffset = 100;

// Values of SET-PARITY and SET-STOPSIZE (0 asks for the current value).
inline constexpr uint8_t kParityNone = 1;
inline constexpr uint8_t kParityOdd = 2;
inline constexpr uint8_t kParityEven = 3;
inline constexpr uint8_t kParityMark = 4;
inline constexpr uint8_t kParitySpace = 5;
inline constexpr uint8_t kStopOne = 1;
inline constexpr uint8_t kStopTwo = 2;
inline constexpr uint8_t kStopOneAndHalf = 3;

// Values of SET-CONTROL. 1 to 3 set the outbound flow control, which most servers apply to both
// directions; 14 to 16 set the inbound side alone.
enum Control : uint8_t {
  kControlAskFlow = 0,
  kFlowNone = 1,
  kFlowXonXoff = 2,
  kFlowHardware = 3,
  kControlAskBreak = 4,
  kBreakOn = 5,
  kBreakOff = 6,
  kControlAskDtr = 7,
  kDtrOn = 8,
  kDtrOff = 9,
  kControlAskRts = 10,
  kRtsOn = 11,
  kRtsOff = 12,
  kControlAskInboundFlow = 13,
  kInboundFlowNone = 14,
  kInboundFlowXonXoff = 15,
  kInboundFlowHardware = 16,
};

// Bits of NOTIFY-LINESTATE and SET-LINESTATE-MASK.
inline constexpr uint8_t kLineTimeout = 0x80;
inline constexpr uint8_t kLineShiftEmpty = 0x40;
inline constexpr uint8_t kLineHoldingEmpty = 0x20;
inline constexpr uint8_t kLineBreak = 0x10;
inline constexpr uint8_t kLineFramingError = 0x08;
inline constexpr uint8_t kLineParityError = 0x04;
inline constexpr uint8_t kLineOverrun = 0x02;
inline constexpr uint8_t kLineDataReady = 0x01;

// Bits of NOTIFY-MODEMSTATE and SET-MODEMSTATE-MASK.
inline constexpr uint8_t kModemCarrier = 0x80;
inline constexpr uint8_t kModemRing = 0x40;
inline constexpr uint8_t kModemDsr = 0x20;
inline constexpr uint8_t kModemCts = 0x10;

// Values of PURGE-DATA, named from the server's side: its receive buffer holds what the serial
// device sent towards the client, its transmit buffer what the client sent towards the device.
inline constexpr uint8_t kPurgeReceive = 1;
inline constexpr uint8_t kPurgeTransmit = 2;
inline constexpr uint8_t kPurgeBoth = 3;

}  // namespace tarvo::platform::comport
