#pragma once
// AtLines: cuts the AT text a remote device receives into lines. Commands end with a carriage
// return, result codes and indications are framed by CR LF on both sides, so every CR or LF ends a
// line and empty lines are dropped. A line that has not ended yet waits for the next bytes.
// Also the AT texts the remote devices send, so every behaviour writes them the same way.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tarvo::sim {

class AtLines {
 public:
  /// The lines completed by `bytes`.
  std::vector<std::string> Add(std::span<const uint8_t> bytes);

 private:
  static constexpr std::size_t kMaxLine = 512;  // longer lines are cut, not kept growing
  std::string partial_;
};

/// `line` starts with `prefix`, upper and lower case alike; returns what follows.
std::optional<std::string_view> AfterPrefix(std::string_view line, std::string_view prefix);
/// A gain of one or two digits, 0 to 15.
std::optional<uint8_t> ParseGain(std::string_view text);
/// Two decimal digits, tens first.
std::string TwoDigits(unsigned value);

/// The words of a "gain speaker|mic N" command.
struct GainCommand {
  bool speaker = true;
  uint8_t value = 0;
};
std::optional<GainCommand> ParseGainCommand(const std::vector<std::string>& words);

/// As bytes for RemoteLink::SendToHost.
std::span<const uint8_t> AsBytes(std::string_view text);

}  // namespace tarvo::sim
