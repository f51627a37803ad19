// A network serial port on localhost (Rfc2217Line to Rfc2217Server) beside a pty pair, in one run:
// bytes per second delivered to the far end, and the round trip of a 7-byte request and its
// 9-byte reply. Prints the throughput ratio (target: the network port carries at least 0.8 of
// the pty's rate) and both round-trip times.
#include <benchmark/benchmark.h>

#include <condition_variable>
#include <cstdio>
#include <map>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "platform/pty_pair.h"
#include "platform/rfc2217_line.h"
#include "platform/rfc2217_server.h"
#include "platform/serial_device.h"

namespace {

using namespace tarvo::platform;
using Bytes = std::vector<uint8_t>;

constexpr std::size_t kStreamBytes = 4u << 20;
constexpr std::size_t kChunk = 4096;  // what a sender hands over per write
constexpr std::size_t kRequest = 7;   // the smallest frame: no payload
constexpr std::size_t kReply = 9;     // a confirm with a two-byte payload
constexpr ReadTimeouts kSecond{kNoDeadline, 1000};

const Bytes& Stream() {
  static const Bytes stream = [] {
    std::mt19937 rng(42);
    Bytes bytes(kStreamBytes);
    for (auto& b : bytes) b = static_cast<uint8_t>(rng());  // 0xFF as often as on a real line
    return bytes;
  }();
  return stream;
}

bool WriteAll(SerialLine& line, const uint8_t* bytes, std::size_t count) {
  for (std::size_t done = 0; done < count; done += kChunk) {
    const std::size_t n = std::min(kChunk, count - done);
    if (line.Write(bytes + done, n, 5000).bytes != n) return false;
  }
  return true;
}

bool ReadExactly(SerialLine& line, uint8_t* buffer, std::size_t count) {
  std::size_t got = 0;
  while (got < count) {
    const TransferResult r = line.Read(buffer + got, count - got, kSecond);
    if (r.bytes == 0) return false;
    got += r.bytes;
  }
  return true;
}

// The server's serial side: counts bytes, or answers every request with a reply.
class BenchPort : public Rfc2217Port {
 public:
  void OnClientData(std::span<const uint8_t> bytes) override {
    if (reply_to && (pending_ += bytes.size()) >= kRequest) {
      pending_ -= kRequest;
      const Bytes reply(kReply, 0x43);
      server->Send(reply);
      return;
    }
    std::lock_guard guard(mutex_);
    received_ += bytes.size();
    if (received_ >= target_) done_.notify_all();
  }
  void Expect(std::size_t count) {
    std::lock_guard guard(mutex_);
    received_ = 0;
    target_ = count;
  }
  bool Wait() {
    std::unique_lock lock(mutex_);
    return done_.wait_for(lock, std::chrono::seconds(10), [&] { return received_ >= target_; });
  }
  Rfc2217Server* server = nullptr;
  bool reply_to = false;

 private:
  std::mutex mutex_;
  std::condition_variable done_;
  std::size_t received_ = 0;
  std::size_t target_ = 0;
  std::size_t pending_ = 0;
};

struct Network {
  BenchPort port;
  Rfc2217Server server{port};
  Rfc2217Line line;
  bool Open(bool reply_to) {
    port.server = &server;
    port.reply_to = reply_to;
    return server.Start() && line.Open(server.Url()) && server.WaitForClient(5000);
  }
};

struct Pty {
  PtyPair pair = *PtyPair::Create();
  SerialDevice host;    // the program's end
  SerialDevice module;  // the far end
  bool Open() {
    return host.Open(pair.slave_path()) && module.Attach(pair.ReleaseMaster(), "pty master");
  }
};

void BM_ThroughputNetwork(benchmark::State& state) {
  Network net;
  if (!net.Open(false)) return state.SkipWithError("cannot open the network port");
  for (auto _ : state) {
    net.port.Expect(kStreamBytes);
    if (!WriteAll(net.line, Stream().data(), kStreamBytes) || !net.port.Wait()) {
      return state.SkipWithError("bytes lost");
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kStreamBytes));
}
BENCHMARK(BM_ThroughputNetwork)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

void BM_ThroughputPty(benchmark::State& state) {
  Pty pty;
  if (!pty.Open()) return state.SkipWithError("cannot open the pty pair");
  Bytes sink(kStreamBytes);
  for (auto _ : state) {
    std::thread writer([&] { WriteAll(pty.host, Stream().data(), kStreamBytes); });
    const bool complete = ReadExactly(pty.module, sink.data(), kStreamBytes);
    writer.join();
    if (!complete) return state.SkipWithError("bytes lost");
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kStreamBytes));
}
BENCHMARK(BM_ThroughputPty)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

void BM_RoundTripNetwork(benchmark::State& state) {
  Network net;
  if (!net.Open(true)) return state.SkipWithError("cannot open the network port");
  const Bytes request(kRequest, 0x52);
  Bytes reply(kReply);
  for (auto _ : state) {
    if (net.line.Write(request.data(), kRequest, 1000).bytes != kRequest ||
        !ReadExactly(net.line, reply.data(), kReply)) {
      return state.SkipWithError("no reply");
    }
  }
}
BENCHMARK(BM_RoundTripNetwork)->Unit(benchmark::kMicrosecond)->UseRealTime()->MinTime(1.0);

void BM_RoundTripPty(benchmark::State& state) {
  Pty pty;
  if (!pty.Open()) return state.SkipWithError("cannot open the pty pair");
  std::atomic<bool> stop{false};
  // The far end answers every request, as the module does.
  std::thread module([&] {
    Bytes request(kRequest);
    const Bytes reply(kReply, 0x43);
    while (!stop) {
      if (ReadExactly(pty.module, request.data(), kRequest)) {
        pty.module.Write(reply.data(), kReply, 1000);
      }
    }
  });
  const Bytes request(kRequest, 0x52);
  Bytes reply(kReply);
  for (auto _ : state) {
    if (pty.host.Write(request.data(), kRequest, 1000).bytes != kRequest ||
        !ReadExactly(pty.host, reply.data(), kReply)) {
      state.SkipWithError("no reply");
      break;
    }
  }
  stop = true;
  pty.module.Close();
  module.join();
}
BENCHMARK(BM_RoundTripPty)->Unit(benchmark::kMicrosecond)->UseRealTime()->MinTime(1.0);

// After the usual table: the ratio and the round trips side by side.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const auto& run : runs) {
      const std::string name = run.benchmark_name();
      if (const auto it = run.counters.find("bytes_per_second"); it != run.counters.end()) {
        rate_[name] = it->second.value;
      }
      micros_[name] = run.GetAdjustedRealTime();
    }
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    const double network = rate_["BM_ThroughputNetwork/min_time:2.000/real_time"];
    const double pty = rate_["BM_ThroughputPty/min_time:2.000/real_time"];
    std::printf("\nthroughput: network %.1f MB/s, pty %.1f MB/s, ratio %.2f (target >= 0.80)\n",
                network / 1e6, pty / 1e6, pty > 0 ? network / pty : 0.0);
    std::printf("round trip of %zu bytes out, %zu back: network %.1f us, pty %.1f us\n", kRequest,
                kReply, micros_["BM_RoundTripNetwork/min_time:1.000/real_time"],
                micros_["BM_RoundTripPty/min_time:1.000/real_time"]);
  }

 private:
  std::map<std::string, double> rate_;
  std::map<std::string, double> micros_;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
