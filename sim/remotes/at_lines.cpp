#include "sim/remotes/at_lines.h"

#include <cctype>

#include <fmt/format.h>

namespace tarvo::sim {

std::vector<std::string> AtLines::Add(std::span<const uint8_t> bytes) {
  std::vector<std::string> lines;
  for (const uint8_t byte : bytes) {
    if (byte == '\r' || byte == '\n') {
      if (!partial_.empty()) lines.push_back(std::move(partial_));
      partial_.clear();
    } else if (partial_.size() < kMaxLine) {
      partial_.push_back(static_cast<char>(byte));
    }
  }
  return lines;
}

std::optional<std::string_view> AfterPrefix(std::string_view line, std::string_view prefix) {
  if (line.size() < prefix.size()) return std::nullopt;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    if (std::toupper(static_cast<unsigned char>(line[i])) !=
        std::toupper(static_cast<unsigned char>(prefix[i]))) {
      return std::nullopt;
    }
  }
  return line.substr(prefix.size());
}

std::optional<uint8_t> ParseGain(std::string_view text) {
  if (text.empty() || text.size() > 2) return std::nullopt;
  unsigned value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<unsigned>(c - '0');
  }
  if (value > 15) return std::nullopt;
  return static_cast<uint8_t>(value);
}

std::string TwoDigits(unsigned value) {
  return fmt::format("{:02d}", value % 100);
}

std::optional<GainCommand> ParseGainCommand(const std::vector<std::string>& words) {
  if (words.size() != 3 || words[0] != "gain" || (words[1] != "speaker" && words[1] != "mic")) {
    return std::nullopt;
  }
  const auto value = ParseGain(words[2]);
  if (!value) return std::nullopt;
  return GainCommand{words[1] == "speaker", *value};
}

std::span<const uint8_t> AsBytes(std::string_view text) {
  return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

}  // namespace tarvo::sim
