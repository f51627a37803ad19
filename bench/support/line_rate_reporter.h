#pragma once
// Console reporter that, after the usual table, prints each benchmark's throughput as MB/s and as a
// multiple of a UART line rate, so the figures read directly against the targets.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

namespace tarvo::bench {

/// Bytes per second a UART carries at `bits_per_second` (start bit, 8 data bits, stop bit).
constexpr double LineBytesPerSecond(double bits_per_second) {
  return bits_per_second / 10.0;
}

class LineRateReporter : public benchmark::ConsoleReporter {
 public:
  explicit LineRateReporter(double bits_per_second)
      : line_bytes_(LineBytesPerSecond(bits_per_second)), bits_(bits_per_second) {}

  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const auto& run : runs) {
      auto it = run.counters.find("bytes_per_second");
      if (it != run.counters.end()) rows_.push_back({run.benchmark_name(), it->second.value});
    }
  }

  void Finalize() override {
    ConsoleReporter::Finalize();
    std::printf("\n%-40s %12s %16s\n", "benchmark", "MB/s", "x line rate");
    for (const auto& row : rows_) {
      std::printf("%-40s %12.1f %16.0f\n", row.name.c_str(), row.bytes_per_second / 1e6,
                  row.bytes_per_second / line_bytes_);
    }
    std::printf("(line rate: %.0f bit/s = %.0f bytes/s)\n", bits_, line_bytes_);
  }

 private:
  struct Row {
    std::string name;
    double bytes_per_second;
  };
  double line_bytes_;
  double bits_;
  std::vector<Row> rows_;
};

/// main() body: runs the registered benchmarks with a LineRateReporter.
inline int RunWithLineRate(int argc, char** argv, double bits_per_second) {
  benchmark::Initialize(&argc, argv);
  LineRateReporter reporter(bits_per_second);
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}

}  // namespace tarvo::bench
