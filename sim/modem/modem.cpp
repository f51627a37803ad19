#include "sim/modem/modem.h"

#include <fmt/format.h>

#include "sim/remotes/at_lines.h"

namespace tarvo::sim {
namespace {

constexpr std::size_t kMaxLine = 256;

}  // namespace

void Modem::Send(std::string_view text) {
  output_(AsBytes(text));
}

void Modem::Receive(std::span<const uint8_t> bytes) {
  const platform::Millis now = clock_.Now();
  const bool after_silence = now - last_byte_ >= hangup_gap_;
  last_byte_ = now;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const uint8_t byte = bytes[i];
    if (connected_) {
      // Hold back what may be a command after a silence until it proves to be one or not.
      const bool starts_hold = after_silence && i == 0 && (byte == 'A' || byte == 'a');
      if (starts_hold || !held_.empty()) {
        held_.push_back(static_cast<char>(byte));
        if ((held_.size() >= 2 && !AfterPrefix(held_, "AT")) || held_.size() > kMaxLine) {
          const std::string data = std::move(held_);
          held_.clear();
          data_received_ += data.size();
          if (data_mode_ == DataMode::kEcho) Send(data);
        } else if (byte == '\r') {
          // A command line: the host went away and came back, the call is over.
          connected_ = false;
          std::string line = held_.substr(0, held_.size() - 1);
          held_.clear();
          Command(line);
        }
        continue;
      }
      ++data_received_;
      if (data_mode_ == DataMode::kEcho) output_(bytes.subspan(i, 1));
      continue;
    }
    if (echo_) output_(bytes.subspan(i, 1));
    if (byte == '\r') {
      const std::string line = std::move(line_);
      line_.clear();
      Command(line);
    } else if (byte != '\n' && line_.size() < kMaxLine) {
      line_.push_back(static_cast<char>(byte));
    }
  }
}

void Modem::Command(const std::string& line) {
  const auto rest = AfterPrefix(line, "AT");
  if (!rest) return;
  if (AfterPrefix(*rest, "E0") && rest->size() == 2) echo_ = false;
  if (AfterPrefix(*rest, "E1") && rest->size() == 2) echo_ = true;
  if (AfterPrefix(*rest, "D")) {
    ++calls_;
    connected_ = true;
    Send("\r\nCONNECT 115200\r\n");
    return;
  }
  Send("\r\nOK\r\n");
}

void Modem::HangUp() {
  if (!connected_) return;
  connected_ = false;
  held_.clear();
  Send("\r\nNO CARRIER\r\n");
}

std::string Modem::Describe() const {
  return fmt::format("modem, {}, echo {}, {} calls, {} data bytes received, data mode {}",
                     connected_ ? "connected" : "command mode", echo_ ? "on" : "off", calls_,
                     data_received_, data_mode_ == DataMode::kEcho ? "echo" : "sink");
}

}  // namespace tarvo::sim
