#pragma once
// Modem: the analogue modem on the control panel's second serial port, the far side of its
// dial-up gateway bridge. Bytes in, bytes out, time from the injected clock.
//
// Command mode: characters are echoed (until ATE0) and collected up to a carriage return; a line
// starting with AT is answered: ATE0/ATE1 echo off/on, ATD... "CONNECT <speed>" and data mode,
// ATH, ATZ and every other AT line "OK"; other lines are ignored.
// Data mode: the bytes are echoed back (DataMode::kEcho) or counted and dropped (kSink). A line
// starting with AT after at least `hangup_gap` of silence ends the call and is taken as a command:
// a pty carries no DTR, so this is how the modem notices that the panel closed the port and
// opened it again (its first words are "ATE0"). The "hangup" command ends a call with
// "NO CARRIER".

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "platform/clock.h"

namespace tarvo::sim {

class Modem {
 public:
  enum class DataMode : uint8_t { kEcho, kSink };
  using Output = std::function<void(std::span<const uint8_t> bytes)>;

  Modem(platform::Clock& clock, Output output, DataMode data_mode = DataMode::kEcho,
        platform::Millis hangup_gap = platform::Millis{1000})
      : clock_(clock), output_(std::move(output)), data_mode_(data_mode), hangup_gap_(hangup_gap) {}

  void Receive(std::span<const uint8_t> bytes);
  /// The remote side hangs up: "NO CARRIER", back to command mode.
  void HangUp();

  bool connected() const { return connected_; }
  bool echo() const { return echo_; }
  uint64_t data_received() const { return data_received_; }
  std::string Describe() const;

 private:
  void Command(const std::string& line);
  void Send(std::string_view text);

  platform::Clock& clock_;
  Output output_;
  DataMode data_mode_;
  platform::Millis hangup_gap_;
  bool echo_ = true;
  bool connected_ = false;
  std::string line_;
  platform::Millis last_byte_{-1000000};
  std::string held_;  // data-mode bytes after a silence that may be a command line
  uint64_t data_received_ = 0;
  unsigned calls_ = 0;
};

}  // namespace tarvo::sim
