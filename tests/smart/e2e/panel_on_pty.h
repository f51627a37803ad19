#pragma once
// PanelOnPty: the control panel's core as `tarvo module` runs it (cli::ModuleSession: PanelApp and
// PanelController on a real serial line, the system clock, the platform timers and a loop bounded
// by a time-out), here on the pty of a velda-sim process. It keeps the status lines and the trail
// of the audio gateway, headset and dial-up bridge states that the loop saw, for tests to check.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cli/module_session.h"
#include "tests/cli/velda_sim_process.h"

namespace tarvo::smart::testing {

/// The successive distinct values of one state byte, as the loop saw them after each poll. A poll
/// may dispatch several packets, so a trail can skip states: compare it with IsSubsequence.
class StateTrail {
 public:
  void See(uint8_t state) {
    if (values_.empty() || values_.back() != state) values_.push_back(state);
  }
  /// Forgets all but the current value.
  void Restart() {
    if (values_.size() > 1) values_.erase(values_.begin(), values_.end() - 1);
  }
  const std::vector<uint8_t>& values() const { return values_; }

 private:
  std::vector<uint8_t> values_;
};

/// Whether every element of `part` occurs in `whole` in the same order.
bool IsSubsequence(const std::vector<uint8_t>& part, const std::vector<uint8_t>& whole);

class PanelOnPty {
 public:
  /// `device`: the pty (or COM name) of the simulated module.
  explicit PanelOnPty(const std::string& device);
  ~PanelOnPty();
  PanelOnPty(const PanelOnPty&) = delete;
  PanelOnPty& operator=(const PanelOnPty&) = delete;

  /// Connects as "Connect" does and waits for the first chain to end.
  bool Connect() { return session_.Connect(); }
  /// Runs the loop until `done`; false on a reported failure or after the time-out (20 s).
  bool WaitFor(const std::function<bool()>& done);
  /// Runs the loop until no chain runs and every request has its confirm.
  bool WaitUntilSettled();

  PanelController& panel() { return session_.panel(); }
  PanelApp& app() { return session_.app(); }

  /// Every status line so far; `LinesFrom(mark)` those from index `mark` on.
  const std::vector<std::string>& lines() const { return lines_; }
  std::vector<std::string> LinesFrom(std::size_t mark) const;
  /// The lines from `mark` on that start with `prefix`.
  std::vector<std::string> LinesFrom(std::size_t mark, std::string_view prefix) const;

  StateTrail gateway_trail;  // ag_state
  StateTrail headset_trail;  // hs_state
  StateTrail bridge_trail;   // dun_state

 private:
  void Observe();

  // Before the session: its end still writes a status line.
  std::vector<std::string> lines_;
  cli::ModuleSession session_;
};

/// The line of velda-sim's "state" reply that begins with `prefix` (a link's behaviour shows after
/// its link), asked for while the panel's loop runs; "" when none came.
std::string SimStateLine(PanelOnPty& panel, tarvo::testing::VeldaSim& sim,
                         const std::string& prefix);

/// Runs the panel's loop while asking `sim` for its "state" now and then, until a reply holds
/// `wanted`; false after the panel's time-out.
bool WaitForSimState(PanelOnPty& panel, tarvo::testing::VeldaSim& sim, const std::string& wanted);

/// A folder of its own under the temporary directory, removed with everything in it at the end.
class ScratchFolder {
 public:
  ScratchFolder();
  ~ScratchFolder();
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  std::string Path(const std::string& name) const { return (path_ / name).string(); }
  /// Writes `text` to the file `name` and returns its path.
  std::string Write(const std::string& name, const std::string& text) const;

 private:
  std::filesystem::path path_;
};

/// A test against velda-sim on a scenario of its own, with the panel connected to it; after a
/// failure it prints what velda-sim printed.
class PanelOnSimTest : public ::testing::Test {
 protected:
  /// Writes `scenario` as `name` in the scratch folder, starts velda-sim on it (stdin open for
  /// commands) and connects the panel. Call it under ASSERT_NO_FATAL_FAILURE.
  void StartSim(const std::string& name, const std::string& scenario);
  void TearDown() override;

  ScratchFolder folder_;
  std::unique_ptr<tarvo::testing::VeldaSim> sim_;
  std::unique_ptr<PanelOnPty> panel_;
};

}  // namespace tarvo::smart::testing
