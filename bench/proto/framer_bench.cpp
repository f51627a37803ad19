// Receive framer throughput over a 64 MiB stream of frames mixed with noise, as the reader thread
// drives it (one read per field). Printed as MB/s and as a multiple of a 921600 bit/s UART
// (92,160 bytes/s); memcpy over the same stream runs beside it as the machine's reference.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <random>
#include <vector>

#include "bench/support/line_rate_reporter.h"
#include "proto/frame.h"
#include "proto/receive_framer.h"

namespace {

using namespace tarvo::proto;

constexpr double kLineBitsPerSecond = 921600.0;

const std::vector<uint8_t>& Stream() {
  static const std::vector<uint8_t> stream = [] {
    std::vector<uint8_t> out;
    out.reserve(64u << 20);
    std::mt19937 rng(1234);
    std::vector<uint8_t> payload;
    while (out.size() < (64u << 20) - 400) {
      if (rng() % 8 == 0) {  // a burst of noise, start bytes included
        const std::size_t n = 1 + rng() % 40;
        for (std::size_t i = 0; i < n; ++i) out.push_back(static_cast<uint8_t>(rng()));
      } else {
        payload.resize(rng() % 64 == 0 ? rng() % 334 : rng() % 24);
        for (auto& b : payload) b = static_cast<uint8_t>(rng());
        const auto frame =
            MakeFrame(rng() % 2 ? 0x43 : 0x69, static_cast<uint8_t>(rng() % 0x76), payload);
        out.insert(out.end(), frame.begin(), frame.end());
      }
    }
    return out;
  }();
  return stream;
}

class CountingSink : public ReceiveItemSink {
 public:
  void DeliverItem(ItemKind kind, std::span<const uint8_t> bytes) override {
    frames += kind == ItemKind::kFrame;
    bytes_out += bytes.size();
  }
  bool HasRoomForTwoItems() override { return true; }
  std::size_t frames = 0;
  std::size_t bytes_out = 0;
};

void Report(benchmark::State& state, std::size_t bytes) {
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}

void BM_ReceiveFramer(benchmark::State& state) {
  const auto& stream = Stream();
  for (auto _ : state) {
    CountingSink sink;
    ReceiveFramer framer(sink);
    FeedStream(framer, stream);
    benchmark::DoNotOptimize(sink.frames);
    if (sink.bytes_out != stream.size()) state.SkipWithError("bytes lost");
  }
  Report(state, stream.size());
}
BENCHMARK(BM_ReceiveFramer)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_MemcpyReference(benchmark::State& state) {
  const auto& stream = Stream();
  std::vector<uint8_t> copy(stream.size());
  for (auto _ : state) {
    std::memcpy(copy.data(), stream.data(), stream.size());
    benchmark::ClobberMemory();
  }
  Report(state, stream.size());
}
BENCHMARK(BM_MemcpyReference)->Unit(benchmark::kMillisecond)->MinTime(1.0);

}  // namespace

int main(int argc, char** argv) {
  return tarvo::bench::RunWithLineRate(argc, argv, kLineBitsPerSecond);
}
