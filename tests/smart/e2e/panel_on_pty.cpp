#include "tests/smart/e2e/panel_on_pty.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <optional>

#include "smart/ui/failure_reports.h"

namespace tarvo::smart::testing {
namespace {

cli::ModulePortOptions Options(const std::string& device) {
  cli::ModulePortOptions options;
  options.port = device;
  // A bound for each wait, not a measure: a healthy run needs a small part of it.
  options.timeout_ms = 20000;
  return options;
}

}  // namespace

bool IsSubsequence(const std::vector<uint8_t>& part, const std::vector<uint8_t>& whole) {
  auto at = whole.begin();
  for (const uint8_t value : part) {
    at = std::find(at, whole.end(), value);
    if (at == whole.end()) return false;
    ++at;
  }
  return true;
}

PanelOnPty::PanelOnPty(const std::string& device) : session_(Options(device)) {
  // Keep the lines for the test and still count failures as the session's own listener does.
  session_.panel().SetStatusListener([this](const std::string& line) {
    lines_.push_back(line);
    if (IsFailureStatusLine(line)) session_.dialogs().CountFailure();
  });
}

PanelOnPty::~PanelOnPty() {
  session_.Disconnect();
  // A failing run shows what the panel reported; data lines may hold any byte.
  if (!::testing::Test::HasFailure()) return;
  for (const std::string& line : lines_) {
    std::string shown;
    for (const char c : line) {
      const auto byte = static_cast<unsigned char>(c);
      shown += byte >= 0x20 && byte < 0x7F ? std::string(1, c) : fmt::format("\\x{:02X}", byte);
    }
    std::printf("status: %s\n", shown.c_str());
  }
}

void PanelOnPty::Observe() {
  gateway_trail.See(app().ag_state);
  headset_trail.See(app().hs_state);
  bridge_trail.See(app().dun_state);
}

bool PanelOnPty::WaitFor(const std::function<bool()>& done) {
  return session_.WaitFor([&] {
    Observe();
    return done();
  });
}

bool PanelOnPty::WaitUntilSettled() {
  const bool settled = session_.WaitUntilSettled();
  Observe();
  return settled;
}

std::vector<std::string> PanelOnPty::LinesFrom(std::size_t mark) const {
  if (mark >= lines_.size()) return {};
  return {lines_.begin() + static_cast<std::ptrdiff_t>(mark), lines_.end()};
}

std::vector<std::string> PanelOnPty::LinesFrom(std::size_t mark, std::string_view prefix) const {
  std::vector<std::string> out;
  for (const auto& line : LinesFrom(mark)) {
    if (line.starts_with(prefix)) out.push_back(line);
  }
  return out;
}

bool WaitForSimState(PanelOnPty& panel, tarvo::testing::VeldaSim& sim, const std::string& wanted) {
  // Asking is cheap but floods the trace when done on every 1 ms poll.
  constexpr platform::Millis kAskEvery{50};
  const std::size_t from = sim.OutputSize();
  std::optional<platform::Millis> asked;
  return panel.WaitFor([&] {
    if (sim.OutputHas(wanted, from)) return true;
    const platform::Millis now = panel.app().Now();
    if (!asked || now - *asked >= kAskEvery) {
      asked = now;
      if (!sim.Command("state")) return false;
    }
    return false;
  });
}

std::string SimStateLine(PanelOnPty& panel, tarvo::testing::VeldaSim& sim,
                         const std::string& prefix) {
  const std::size_t from = sim.OutputSize();
  // "paired:" is the last line of every reply.
  if (!sim.Command("state") || !panel.WaitFor([&] { return sim.OutputHas("paired:", from); })) {
    return "";
  }
  const std::string output = sim.Output().substr(from);
  const auto at = output.find(prefix);
  if (at == std::string::npos) return "";
  return output.substr(at, output.find('\n', at) - at);
}

ScratchFolder::ScratchFolder()
    : path_(std::filesystem::temp_directory_path() /
            ("tarvo-panel-e2e-" + std::to_string(::getpid()) + "-" +
             std::to_string(reinterpret_cast<std::uintptr_t>(this)))) {
  std::filesystem::create_directories(path_);
}

ScratchFolder::~ScratchFolder() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

std::string ScratchFolder::Write(const std::string& name, const std::string& text) const {
  const std::string path = Path(name);
  std::ofstream(path, std::ios::binary) << text;
  return path;
}

void PanelOnSimTest::StartSim(const std::string& name, const std::string& scenario) {
  sim_ = std::make_unique<tarvo::testing::VeldaSim>(
      VELDA_SIM_BINARY, std::vector<std::string>{"--scenario", folder_.Write(name, scenario)},
      tarvo::testing::SimStdin::kOpen);
  ASSERT_FALSE(sim_->device().empty()) << sim_->Stop();
  panel_ = std::make_unique<PanelOnPty>(sim_->device());
  ASSERT_TRUE(panel_->Connect());
}

void PanelOnSimTest::TearDown() {
  const std::string trace = sim_ ? sim_->Stop() : "";
  if (HasFailure()) std::printf("velda-sim printed:\n%s\n", trace.c_str());
}

}  // namespace tarvo::smart::testing
