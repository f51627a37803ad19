// Start-up time of both programs beside bare Qt windows, all started the same way: the time from
// spawning a program to its first paint (each prints "shown <ns> <w>x<h>" on the steady clock,
// which this program shares). The workbench is compared with a bare main window of its size,
// TVSmart with a bare dialog of the size it reports. Runs alternate, after one warm-up run of each.
//
//   bench_gui_startup [RUNS]      (default 10; needs a display: a desktop or xvfb-run, or
//                                  QT_QPA_PLATFORM=offscreen)
// The workbench gets a pty as its COM port and the shipped definition files, so it starts without
// a message.

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "bench/gui/child_program.h"
#include "platform/pty_pair.h"

namespace {

namespace fs = std::filesystem;
using tarvo::bench::ChildProgram;
using tarvo::bench::Shown;

std::optional<Shown> TimeToShown(const std::vector<std::string>& argv, const fs::path& cwd) {
  ChildProgram program(argv, cwd);
  return program.WaitShown();
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

struct Pair {
  const char* name;
  std::vector<std::string> program;
  std::vector<std::string> reference;
  std::vector<double> program_ms;
  std::vector<double> reference_ms;
};

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
  const fs::path bench_dir = fs::canonical("/proc/self/exe").parent_path();
  const fs::path workbench = bench_dir.parent_path() / "vezazodir/gui/TarvoVezazodir";
  const fs::path panel = bench_dir.parent_path() / "smart/gui/TVSmart";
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

  const std::vector<std::string> panel_argv = {panel.string(), "--exit-when-shown"};
  const auto panel_size = TimeToShown(panel_argv, work);
  if (!panel_size) {
    std::fprintf(stderr, "bench_gui_startup: TVSmart did not report its window (display?)\n");
    fs::remove_all(work);
    return 1;
  }
  const std::string dialog_size =
      std::to_string(panel_size->width) + "x" + std::to_string(panel_size->height);

  std::vector<Pair> pairs = {
      {"TarvoVezazodir",
       {workbench.string(), "--exit-when-shown", "--settings",
        (work / "TarvoVezazodir.ini").string(), "--defs", data.string()},
       {bare.string()},
       {},
       {}},
      {"TVSmart", panel_argv, {bare.string(), "--dialog", dialog_size}, {}, {}},
  };
  for (int run = -1; run < runs; ++run) {  // run -1 warms the caches
    for (Pair& pair : pairs) {
      const auto p = TimeToShown(pair.program, work);
      const auto b = TimeToShown(pair.reference, work);
      if (!p || !b) {
        std::fprintf(stderr, "bench_gui_startup: %s or its reference did not report its window\n",
                     pair.name);
        fs::remove_all(work);
        return 1;
      }
      if (run >= 0) {
        pair.program_ms.push_back(p->ms);
        pair.reference_ms.push_back(b->ms);
      }
    }
  }
  fs::remove_all(work);

  std::printf(
      "start to window shown, median of %d runs (platform %s)\n", runs,
      std::getenv("QT_QPA_PLATFORM") != nullptr ? std::getenv("QT_QPA_PLATFORM") : "default");
  for (const Pair& pair : pairs) {
    const double p = Median(pair.program_ms);
    const double b = Median(pair.reference_ms);
    std::printf("  %-16s %8.1f ms  (min %.1f)\n", pair.name, p,
                *std::min_element(pair.program_ms.begin(), pair.program_ms.end()));
    std::printf("  bare Qt %-8s %8.1f ms  (min %.1f)\n",
                pair.reference.size() > 1 ? "dialog" : "window", b,
                *std::min_element(pair.reference_ms.begin(), pair.reference_ms.end()));
    std::printf("  ratio            %8.2f x   (target at most 2.00 x)\n", p / b);
  }
  return 0;
}
