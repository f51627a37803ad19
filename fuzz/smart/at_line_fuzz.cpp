// Any bytes arriving on an AT link, in pieces: the receive buffer never grows past its end, every
// line taken out is one the buffer held, and a recognised line has a code of the vocabulary.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "smart/module/at_line_parser.h"

namespace {

using namespace tarvo::smart;

void Check(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  // The first byte picks the mode and the size of the pieces the rest arrives in.
  const AtMode mode = (data[0] & 1) != 0 ? AtMode::kCommand : AtMode::kResult;
  const std::size_t piece = 1 + (data[0] >> 1) * 16;
  std::span<const uint8_t> rest(data + 1, size - 1);
  AtReceiveBuffer buffer;
  while (!rest.empty()) {
    const auto part = rest.first(std::min(piece, rest.size()));
    rest = rest.subspan(part.size());
    AppendAtData(buffer, part);
    Check(buffer.count <= kAtReceiveBufferSize);
    for (;;) {
      const std::vector<uint8_t> before(buffer.Held().begin(), buffer.Held().end());
      const AtLine line = ParseAtLine(buffer, mode);
      if (!line.line_found) {
        Check(std::equal(before.begin(), before.end(), buffer.Held().begin(), buffer.Held().end()));
        break;
      }
      Check(line.line_length > 0 && line.Line().back() == 0x0D);
      Check(buffer.count < before.size());
      Check(std::search(before.begin(), before.end(), line.Line().begin(), line.Line().end()) !=
            before.end());
      Check(line.recognised == (line.code != 0));
      Check(line.code <= 38);
      if (line.code >= kAtMicrophoneGainCommand && line.code <= kAtSpeakerGainResult) {
        Check(line.value <= 99);
      }
    }
  }
  return 0;
}
