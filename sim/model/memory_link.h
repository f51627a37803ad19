#pragma once
// MemoryLink: the simulated module on one end of an in-memory serial cable (platform::MemoryLine),
// for tests and for running a host program's core against the model in one process. The host end
// is an ordinary platform::SerialLine, so any SerialLine user can sit there; bytes and breaks that
// arrive at the module end reach the Module at once, in order, and what the module sends (bytes
// and breaks) waits at the host end to be read.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/memory_line.h"
#include "sim/model/module_io.h"

namespace tarvo::sim {

class Module;

class MemoryLink {
 public:
  /// What one end received, in order: a run of bytes or a break.
  struct Item {
    bool is_break = false;
    std::vector<uint8_t> bytes;
  };

  MemoryLink() = default;
  MemoryLink(const MemoryLink&) = delete;
  MemoryLink& operator=(const MemoryLink&) = delete;

  /// The host's end of the cable.
  platform::MemoryLine::End& host() { return line_.host(); }
  /// The module's end as a ModuleOutput (give it to the Module's constructor).
  ModuleOutput& module_output() { return module_output_; }
  /// From now on, bytes and breaks arriving at the module end go straight to `module`.
  void Attach(Module& module);

  /// Reads everything waiting at `end`: runs of bytes between breaks, and the breaks.
  static std::vector<Item> Drain(platform::SerialLine& end);

 private:
  class ModuleEnd final : public ModuleOutput {
   public:
    explicit ModuleEnd(platform::MemoryLine::End& end) : end_(end) {}
    void Write(std::span<const uint8_t> bytes) override;
    void Break() override;

   private:
    platform::MemoryLine::End& end_;
  };

  void Pump();

  platform::MemoryLine line_{"memory:host", "memory:module"};
  ModuleEnd module_output_{line_.module()};
  Module* module_ = nullptr;
  bool pumping_ = false;
};

}  // namespace tarvo::sim
