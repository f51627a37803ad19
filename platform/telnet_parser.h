#pragma once
// TelnetParser: splits a telnet byte stream (RFC 854) into data, option negotiation and
// subnegotiations. Pure: no sockets, no time; bytes may arrive cut anywhere.
//
// Data reaches the sink as runs that point into the fed buffer (IAC IAC becomes one 0xFF). A
// subnegotiation longer than kMaxSubnegotiation bytes is dropped whole and counted, so a hostile
// peer cannot make the parser grow; an IAC followed by anything but IAC or SE inside one ends it
// unfinished (dropped and counted) and the command is taken as it stands.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace tarvo::platform {

class TelnetSink {
 public:
  virtual ~TelnetSink() = default;
  virtual void OnData(std::span<const uint8_t> bytes) = 0;
  /// WILL, WONT, DO or DONT (telnet::kWill...) for `option`.
  virtual void OnNegotiation(uint8_t verb, uint8_t option) = 0;
  /// IAC SB option payload IAC SE, with IAC IAC in the payload already undone.
  virtual void OnSubnegotiation(uint8_t option, std::span<const uint8_t> payload) = 0;
  /// Any other command after IAC (NOP, BRK, AYT ...).
  virtual void OnCommand(uint8_t /*command*/) {}
};

class TelnetParser {
 public:
  static constexpr std::size_t kMaxSubnegotiation = 64;

  void Feed(std::span<const uint8_t> bytes, TelnetSink& sink);
  /// Subnegotiations dropped as too long or unfinished.
  uint32_t dropped() const { return dropped_; }

 private:
  enum class State : uint8_t { kData, kIac, kOption, kSubOption, kSub, kSubIac };

  void SubByte(uint8_t byte);

  State state_ = State::kData;
  uint8_t verb_ = 0;
  uint8_t sub_option_ = 0;
  bool sub_overflow_ = false;
  std::size_t sub_size_ = 0;
  std::array<uint8_t, kMaxSubnegotiation> sub_{};
  uint32_t dropped_ = 0;
};

}  // namespace tarvo::platform
