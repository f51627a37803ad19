// Any bytes as stdin of `tarvo monitor`, cut in pieces of any size: the lines are those of the
// whole input (without "\n" or "\r\n"), each held to the limit with its full length counted.
//
// Input: a byte for the limit (1 to 64), a byte for the piece size (1 to 256), then the input.
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "cli/line_splitter.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

// The lines as one pass over the whole input sees them.
std::vector<std::string> Expected(std::string_view input) {
  std::vector<std::string> lines;
  while (!input.empty()) {
    const std::size_t end = input.find('\n');
    std::string line(input.substr(0, end));
    if (end == std::string_view::npos) {
      lines.push_back(line);  // a last line without a new line keeps everything
      break;
    }
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
    input.remove_prefix(end + 1);
  }
  return lines;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const std::size_t limit = data[0] % 64 + 1;
  const std::size_t piece = data[1] + 1u;
  const std::string_view input(reinterpret_cast<const char*>(data + 2), size - 2);

  tarvo::cli::LineSplitter splitter(limit);
  std::deque<tarvo::cli::InputLine> lines;
  for (std::size_t at = 0; at < input.size(); at += piece) {
    splitter.Feed(input.substr(at, piece), lines);
  }
  splitter.Finish(lines);

  const std::vector<std::string> expected = Expected(input);
  Check(lines.size() == expected.size());
  for (std::size_t i = 0; i < lines.size(); ++i) {
    Check(lines[i].text.size() <= limit);
    Check(lines[i].length == expected[i].size());
    Check(lines[i].text == expected[i].substr(0, limit));
    Check(lines[i].TooLong() == (expected[i].size() > limit));
  }
  return 0;
}
