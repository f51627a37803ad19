#pragma once
// SimRunner: velda-sim's main loop. It moves bytes between the serial line and the Module (paced
// by --line-rate), runs the module's timers, carries out stdin commands, prints the trace, and does
// what only the program can: noise on the line, floods and raw sink mode.

#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "platform/serial_line.h"
#include "platform/timer_queue.h"
#include "sim/runner/byte_meter.h"
#include "sim/runner/control_executor.h"
#include "sim/runner/flood_generator.h"
#include "sim/runner/line_pacer.h"
#include "sim/runner/sim_options.h"
#include "sim/runner/stdin_lines.h"
#include "sim/scenario/scenario.h"

namespace tarvo::sim {

class SimRunner final : public ProgramControl, public ModuleObserver, public ModuleOutput {
 public:
  /// `line`: a device, a pty or a network client's line. `on_pty`: the line carries no breaks and
  /// keeps no line counters.
  SimRunner(const SimOptions& options, Scenario scenario, platform::SerialLine& line, bool on_pty);

  /// Runs until quit, end of stdin with --exit-on-eof, a failing device, or `stop` (signals).
  int Run(const std::atomic<bool>& stop);

  // ProgramControl
  void SendNoise(uint64_t bytes) override;
  void StartFlood(uint64_t frames, std::size_t payload_size) override;
  void SetSink(bool on) override;
  void Quit() override { quit_ = true; }
  void HostBreak() override { module_.ReceiveBreak(); }
  // ModuleObserver
  void OnTrace(const TraceEvent& event) override;
  // ModuleOutput
  void Write(std::span<const uint8_t> bytes) override;
  void Break() override;

 private:
  struct Outgoing {
    bool is_break = false;
    std::vector<uint8_t> bytes;
    std::size_t sent = 0;
  };

  void Print(const std::string& line);
  void RunCommands();
  void TopUpFlood();
  /// At the stop in sink mode: counts the host's bytes already waiting on the line.
  void DrainSink();
  bool WriteSome();
  bool ReadSome();
  void CheckLineBreaks();

  const SimOptions& options_;
  platform::SerialLine& device_;
  bool on_pty_;
  platform::Clock& clock_;
  platform::TimerQueue timers_;
  Module module_;
  ControlExecutor executor_;
  StdinLines stdin_;
  std::deque<Outgoing> out_;
  std::size_t out_bytes_ = 0;
  LinePacer in_pacer_;
  LinePacer out_pacer_;
  std::optional<FloodGenerator> flood_;
  bool flood_waits_for_host_ = false;
  bool sink_ = false;
  ByteMeter meter_;
  std::mt19937 random_;
  std::unique_ptr<platform::Timer> noise_timer_;
  std::optional<platform::LineCounters> counters_;
  bool quit_ = false;
};

}  // namespace tarvo::sim
