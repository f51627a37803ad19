// Start-up time of the workbench beside a bare Qt window, both started the same way: the time from
// spawning the program to its first paint of the main window (each prints "shown <ns>" on the
// steady clock, which this program shares). Runs alternate, after one warm-up run of each.
//
//   bench_gui_startup [RUNS]      (default 10; needs a display: a desktop or xvfb-run, or
//                                  QT_QPA_PLATFORM=offscreen)
// The workbench gets a pty as its COM port and the shipped definition files, so it starts without
// a message.

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "platform/pty_pair.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Milliseconds from spawn to "shown", or nullopt when the program did not report it.
std::optional<double> TimeToShown(const std::vector<std::string>& argv, const fs::path& cwd) {
  int out[2];
  if (::pipe2(out, O_CLOEXEC) != 0) return std::nullopt;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());
  std::vector<char*> args;
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  pid_t pid = 0;
  const auto start = Clock::now().time_since_epoch();
  const int spawned = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(out[1]);
  std::string text;
  if (spawned == 0) {
    char buffer[256];
    for (ssize_t got; (got = ::read(out[0], buffer, sizeof buffer)) > 0;) text.append(buffer, got);
    int status = 0;
    ::waitpid(pid, &status, 0);
  }
  ::close(out[0]);
  const std::size_t at = text.find("shown ");
  if (spawned != 0 || at == std::string::npos) return std::nullopt;
  const long long shown_ns = std::atoll(text.c_str() + at + 6);
  const auto start_ns = std::chrono::duration_cast<std::chrono::nanoseconds>(start).count();
  return static_cast<double>(shown_ns - start_ns) / 1e6;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
  const fs::path bench_dir = fs::canonical("/proc/self/exe").parent_path();
  const fs::path workbench = bench_dir.parent_path() / "vezazodir/gui/TarvoVezazodir";
  const fs::path bare = bench_dir / "bench_bare_window";
  const fs::path data = fs::path(TARVO_SOURCE_DIR) / "data";

  auto pty = tarvo::platform::PtyPair::Create();
  if (!pty) {
    std::fprintf(stderr, "bench_gui_startup: no pty pair\n");
    return 1;
  }
  const fs::path work = fs::temp_directory_path() / ("tarvo-startup-" + std::to_string(::getpid()));
  fs::create_directories(work);
  std::ofstream(work / "ports.ini") << "[Ports]\nCOM7=" << pty->slave_path() << "\n";
  std::ofstream(work / "TarvoVezazodir.ini") << "[Settings]\nComPort=7\n";
  ::setenv("TARVO_PORTS_FILE", (work / "ports.ini").c_str(), 1);

  const std::vector<std::string> workbench_argv = {
      workbench.string(), "--exit-when-shown", "--settings", (work / "TarvoVezazodir.ini").string(),
      "--defs",           data.string()};
  const std::vector<std::string> bare_argv = {bare.string()};

  std::vector<double> workbench_ms;
  std::vector<double> bare_ms;
  for (int run = -1; run < runs; ++run) {  // run -1 warms the caches
    const auto w = TimeToShown(workbench_argv, work);
    const auto b = TimeToShown(bare_argv, work);
    if (!w || !b) {
      std::fprintf(stderr, "bench_gui_startup: a program did not report its window (display?)\n");
      fs::remove_all(work);
      return 1;
    }
    if (run >= 0) {
      workbench_ms.push_back(*w);
      bare_ms.push_back(*b);
    }
  }
  fs::remove_all(work);

  const double w = Median(workbench_ms);
  const double b = Median(bare_ms);
  std::printf(
      "start to main window shown, median of %d runs (platform %s)\n", runs,
      std::getenv("QT_QPA_PLATFORM") != nullptr ? std::getenv("QT_QPA_PLATFORM") : "default");
  std::printf("  bare Qt window   %8.1f ms  (min %.1f)\n", b,
              *std::min_element(bare_ms.begin(), bare_ms.end()));
  std::printf("  TarvoVezazodir   %8.1f ms  (min %.1f)\n", w,
              *std::min_element(workbench_ms.begin(), workbench_ms.end()));
  std::printf("  ratio            %8.2f x   (target at most 2.00 x)\n", w / b);
  return 0;
}
