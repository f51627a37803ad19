// Any bytes as a telnet stream from a network serial port's server, fed in pieces whose sizes the
// input chooses. Data runs must lie inside what was fed, subnegotiations within the limit, and
// the data part must come out the same however the stream is cut; escaping any data and parsing
// it again must give it back unchanged.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "platform/telnet_encoding.h"
#include "platform/telnet_parser.h"

using namespace tarvo::platform;

namespace {

class Checker : public TelnetSink {
 public:
  explicit Checker(std::span<const uint8_t> fed) : fed_(fed) {}
  void Feeding(std::span<const uint8_t> piece) { piece_ = piece; }
  void OnData(std::span<const uint8_t> bytes) override {
    if (bytes.empty() || bytes.data() < piece_.data() ||
        bytes.data() + bytes.size() > piece_.data() + piece_.size()) {
      std::abort();  // a run outside the bytes just fed
    }
    data.insert(data.end(), bytes.begin(), bytes.end());
  }
  void OnNegotiation(uint8_t, uint8_t) override {}
  void OnSubnegotiation(uint8_t, std::span<const uint8_t> payload) override {
    if (payload.size() > TelnetParser::kMaxSubnegotiation) std::abort();
    for (const uint8_t b : payload) sum += b;  // touch every byte
  }
  std::vector<uint8_t> data;
  unsigned sum = 0;

 private:
  std::span<const uint8_t> fed_;
  std::span<const uint8_t> piece_;
};

std::vector<uint8_t> Parse(std::span<const uint8_t> input, std::size_t piece) {
  TelnetParser parser;
  Checker checker(input);
  for (std::size_t at = 0; at < input.size(); at += piece) {
    const std::span<const uint8_t> part = input.subspan(at, std::min(piece, input.size() - at));
    checker.Feeding(part);
    parser.Feed(part, checker);
  }
  return checker.data;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const std::size_t piece = 1 + data[0] % 16;
  const std::span<const uint8_t> stream(data + 1, size - 1);

  if (Parse(stream, piece) != Parse(stream, stream.size() + 1)) std::abort();

  std::vector<uint8_t> escaped;
  tarvo::platform::telnet::AppendEscaped(escaped, stream);
  const std::vector<uint8_t> back = Parse(escaped, piece);
  if (back.size() != stream.size() || !std::equal(back.begin(), back.end(), stream.begin())) {
    std::abort();
  }
  return 0;
}
