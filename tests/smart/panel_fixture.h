#pragma once
// A PanelApp on an in-memory cable with a fake clock: tests play the module by writing frames to
// the cable's module end and read back what the panel wrote, or put the simulator's model there.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/fakes/fake_clock.h"
#include "platform/fakes/fake_user_dialogs.h"
#include "platform/memory_line.h"
#include "proto/opcodes.h"
#include "sim/model/module.h"
#include "sim/remotes/behaviour_registry.h"
#include "sim/scenario/scenario.h"
#include "smart/module/panel_app.h"

namespace tarvo::smart::testing {

struct SentFrame {
  uint8_t type = 0;
  uint8_t opcode = 0;
  std::vector<uint8_t> payload;
};

/// Cuts bytes into frames; anything that is not a whole frame fails the test.
std::vector<SentFrame> SplitFrames(const std::vector<uint8_t>& bytes);
std::vector<uint8_t> Hex(const char* text);

/// A line the caller keeps alive, handed to the panel without ownership.
std::shared_ptr<platform::SerialLine> Borrow(platform::SerialLine& line);

class PanelFixture : public ::testing::Test {
 protected:
  PanelFixture();

  /// Connects without auto-baud and lets the 100 ms break pulse end; the opening writes are
  /// dropped from what the test reads. `through` stands in for the cable's host end (a wrapper
  /// around it).
  void ConnectQuiet(bool auto_baud = false,
                    std::shared_ptr<platform::SerialLine> through = nullptr);
  /// The module sends a frame.
  void Module(proto::PacketType type, proto::Opcode opcode, const std::vector<uint8_t>& payload);
  /// Everything the panel wrote since the last call, as frames.
  std::vector<SentFrame> Sent();
  /// Everything the panel wrote since the last call.
  std::vector<uint8_t> SentBytes();
  void Advance(int64_t ms) { clock.Advance(platform::Millis{ms}); }
  std::vector<std::string> Lines() { return app.status.Take(); }

  platform::FakeClock clock;
  platform::FakeUserDialogs dialogs;
  platform::MemoryLine line;
  PanelApp app{clock, clock, dialogs};
};

/// The simulator's module on the cable's module end: what the panel writes reaches the model at
/// once, breaks included, and the model's output lands on the panel's end.
class SimOnLine final : public sim::ModuleOutput {
 public:
  /// `behaviours` must outlive this object (the default registry does).
  SimOnLine(platform::MemoryLine::End& end, sim::Scenario scenario, platform::FakeClock& clock,
            const sim::BehaviourRegistry& behaviours = sim::DefaultBehaviours());
  sim::Module& module() { return *module_; }
  void Write(std::span<const uint8_t> bytes) override;
  void Break() override;

 private:
  void Pump();
  platform::MemoryLine::End& end_;
  std::unique_ptr<sim::Module> module_;
  uint32_t breaks_ = 0;
};

}  // namespace tarvo::smart::testing
