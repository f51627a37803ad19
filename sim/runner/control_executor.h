#pragma once
// ControlExecutor: carries out velda-sim's line commands on a Module and answers each with text
// lines ("ok ...", "error: ..."). What only the program can do (noise on the line, floods, raw sink
// mode, quitting) goes to a ProgramControl, so the commands also run in-process in tests.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "sim/model/module.h"
#include "sim/runner/control_command.h"

namespace tarvo::sim {

class ProgramControl {
 public:
  virtual ~ProgramControl() = default;
  virtual void SendNoise(uint64_t bytes) = 0;
  virtual void StartFlood(uint64_t frames, std::size_t payload_size) = 0;
  virtual void SetSink(bool on) = 0;
  virtual void Quit() = 0;
  /// The host's break arrives through the program, as if from the line.
  virtual void HostBreak() = 0;
};

class ControlExecutor {
 public:
  ControlExecutor(Module& module, ProgramControl& program) : module_(module), program_(program) {}

  /// Parses and runs one line; returns the answer lines.
  std::vector<std::string> Run(std::string_view line);
  std::vector<std::string> Execute(const ControlCommand& command);

 private:
  Module& module_;
  ProgramControl& program_;
};

}  // namespace tarvo::sim
