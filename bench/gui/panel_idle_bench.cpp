// CPU use of TVSmart connected to velda-sim on a pty and left idle, beside a bare Qt dialog of
// the same size in the same run: both run for the same stretch after they settled, and their
// threads' run time (/proc/PID/task/*/schedstat) is compared.
//
//   bench_panel_idle [SECONDS]    (default 10; needs a display: a desktop or xvfb-run, or
//                                  QT_QPA_PLATFORM=offscreen)

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "bench/gui/child_program.h"
#include "tests/cli/velda_sim_process.h"

namespace {

namespace fs = std::filesystem;
using tarvo::bench::ChildProgram;

// Time for the panel to connect, read the module and reset it for its version.
constexpr auto kSettle = std::chrono::seconds(3);

}  // namespace

int main(int argc, char** argv) {
  const int seconds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
  const fs::path build = fs::canonical("/proc/self/exe").parent_path().parent_path();
  const fs::path panel = build / "smart/gui/TVSmart";
  const fs::path bare = build / "bench/bench_bare_window";
  const fs::path scenario = fs::path(TARVO_SOURCE_DIR) / "data/panel_scenario.json";
  const fs::path cwd = fs::temp_directory_path();

  // The panel's default size, from a run that only shows it.
  const auto size = ChildProgram({panel.string(), "--exit-when-shown"}, cwd).WaitShown();
  if (!size) {
    std::fprintf(stderr, "bench_panel_idle: TVSmart did not report its window (display?)\n");
    return 1;
  }
  const std::string dialog_size = std::to_string(size->width) + "x" + std::to_string(size->height);

  tarvo::testing::VeldaSim sim((build / "sim/velda-sim").string(),
                               {"--scenario", scenario.string()});
  if (sim.device().empty()) {
    std::fprintf(stderr, "bench_panel_idle: velda-sim did not start\n");
    return 1;
  }
  ChildProgram tvsmart({panel.string(), "--port", sim.device(), "--connect"}, cwd);
  ChildProgram reference({bare.string(), "--dialog", dialog_size, "--stay"}, cwd);
  if (!tvsmart.started() || !reference.WaitShown()) {
    std::fprintf(stderr, "bench_panel_idle: a program did not start\n");
    return 1;
  }
  std::this_thread::sleep_for(kSettle);
  const auto panel_before = tvsmart.CpuSeconds();
  const auto bare_before = reference.CpuSeconds();
  std::this_thread::sleep_for(std::chrono::seconds(seconds));
  const auto panel_after = tvsmart.CpuSeconds();
  const auto bare_after = reference.CpuSeconds();
  tvsmart.Stop();
  reference.Stop();
  const std::string trace = sim.Stop();
  if (!panel_before || !panel_after || !bare_before || !bare_after) {
    std::fprintf(stderr, "bench_panel_idle: a program ended early\n");
    return 1;
  }
  const bool connected = trace.find("GAP_READ_LOCAL_NAME") != std::string::npos;

  const double panel_share = (*panel_after - *panel_before) / seconds * 100.0;
  const double bare_share = (*bare_after - *bare_before) / seconds * 100.0;
  std::printf(
      "CPU use while idle for %d s, window %s (platform %s)\n", seconds, dialog_size.c_str(),
      std::getenv("QT_QPA_PLATFORM") != nullptr ? std::getenv("QT_QPA_PLATFORM") : "default");
  std::printf("  TVSmart, %-9s %7.3f %% of one core  (target below 1 %%)\n",
              connected ? "connected" : "NOT CONNECTED", panel_share);
  std::printf("  bare Qt dialog     %7.3f %% of one core\n", bare_share);
  // A window that only waits for events may use no measurable CPU at all; a ratio to nothing says
  // nothing.
  if (bare_share >= 0.001) {
    std::printf("  ratio              %7.2f x   (target at most 2.00 x)\n",
                panel_share / bare_share);
  } else {
    std::printf("  ratio                  n/a   (the bare dialog used no measurable CPU)\n");
  }
  return connected ? 0 : 1;
}
