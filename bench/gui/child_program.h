#pragma once
// A program the GUI benchmarks start and watch: spawned with its stdout on a pipe, read until it
// reports "shown <steady clock ns> <w>x<h>" (WindowScript, bench_bare_window), and measured in CPU
// time through /proc while it runs.

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace tarvo::bench {

struct Shown {
  double ms = 0;  // from spawn to the first paint
  int width = 0;
  int height = 0;
};

class ChildProgram {
 public:
  /// Spawns `argv` in `cwd`; stderr goes to /dev/null.
  ChildProgram(const std::vector<std::string>& argv, const std::filesystem::path& cwd);
  ~ChildProgram();
  ChildProgram(const ChildProgram&) = delete;
  ChildProgram& operator=(const ChildProgram&) = delete;

  bool started() const { return pid_ > 0; }
  /// Reads stdout until the "shown" line (or the end of the output).
  std::optional<Shown> WaitShown();
  /// CPU seconds the program's threads used so far.
  std::optional<double> CpuSeconds() const;
  /// Ends the program (SIGTERM) unless it ended on its own, and reaps it.
  void Stop();

 private:
  pid_t pid_ = -1;
  int out_ = -1;
  double started_ns_ = 0;
  std::string text_;
};

}  // namespace tarvo::bench
