#include "sim/remotes/payload_source.h"

#include <fstream>
#include <iterator>

#include "sim/model/number_text.h"
#include "sim/remotes/behaviour_registry.h"

namespace tarvo::sim {

namespace {
constexpr uint64_t kMaxPattern = 1u << 30;
}  // namespace

std::vector<uint8_t> CountingPattern(std::size_t n) {
  std::vector<uint8_t> data(n);
  for (std::size_t i = 0; i < n; ++i) data[i] = static_cast<uint8_t>(i);
  return data;
}

std::optional<std::vector<uint8_t>> ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<uint8_t> ReadPayloadSource(const BehaviourParams& params, const char* file_key,
                                       bool required) {
  const auto file = file_key != nullptr ? params.String(file_key) : std::nullopt;
  const auto text = params.String("text");
  const auto pattern = params.Unsigned("pattern", 0, kMaxPattern);
  const int given = int{file.has_value()} + int{text.has_value()} + int{pattern.has_value()};
  if (given > 1 || (required && given == 0)) {
    throw BehaviourParamError("", file_key != nullptr
                                      ? "expected exactly one of \"file\", \"text\" and \"pattern\""
                                      : "expected at most one of \"text\" and \"pattern\"");
  }
  if (file) {
    auto data = ReadWholeFile(*file);
    if (!data) throw BehaviourParamError(file_key, "cannot read " + *file);
    return std::move(*data);
  }
  if (text) return std::vector<uint8_t>(text->begin(), text->end());
  return CountingPattern(static_cast<std::size_t>(pattern.value_or(0)));
}

std::optional<std::vector<uint8_t>> PayloadFromCommand(const std::vector<std::string>& words,
                                                       std::string* error) {
  if (words.size() == 3 && words[0] == "send" && words[1] == "pattern") {
    const auto n = ParseNumber(words[2], kMaxPattern);
    if (n) return CountingPattern(*n);
    *error = "bad pattern length \"" + words[2] + "\"";
    return std::nullopt;
  }
  if (words.size() == 2 && words[0] == "send") {
    auto data = ReadWholeFile(words[1]);
    if (!data) *error = "cannot read " + words[1];
    return data;
  }
  *error = "expected: send FILE | send pattern N";
  return std::nullopt;
}

}  // namespace tarvo::sim
