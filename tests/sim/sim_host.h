#pragma once
// SimHost: a scripted host for the simulated module: a Module on a MemoryLink with a FakeClock.
// Tests send requests, move time and read back what the module sent, cut into frames by the same
// ReceiveFramer the workbench uses.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/fakes/fake_clock.h"
#include "proto/opcodes.h"
#include "sim/model/memory_link.h"
#include "sim/model/module.h"
#include "sim/scenario/scenario.h"

namespace tarvo::sim::testing {

struct Frame {
  uint8_t type = 0;
  uint8_t opcode = 0;
  std::vector<uint8_t> payload;

  bool Is(proto::PacketType t, proto::Opcode op) const {
    return type == static_cast<uint8_t>(t) && opcode == +op;
  }
  std::string Describe() const;
};

/// What the host received: frames, raw runs and breaks in order.
struct Received {
  enum class Kind : uint8_t { kFrame, kRaw, kBreak } kind = Kind::kFrame;
  Frame frame;
  std::vector<uint8_t> raw;
};

/// A scenario for tests: short timings and four devices (see sim_host.cpp).
Scenario TestScenario();

class SimHost {
 public:
  explicit SimHost(Scenario scenario = TestScenario(), bool power_on = true);

  platform::FakeClock clock;
  MemoryLink link;
  Module module;

  ModuleContext& ctx() { return module.context(); }

  void Send(proto::Opcode opcode, const std::vector<uint8_t>& payload = {});
  void SendBytes(const std::vector<uint8_t>& bytes);
  void SendBreak();
  /// Moves time and lets the module act on it.
  void Advance(int64_t ms);

  /// Everything received since the last call.
  std::vector<Received> TakeAll();
  /// The frames received since the last call; raw data and breaks fail the test.
  std::vector<Frame> TakeFrames();
  /// Sends, advances `ms` and returns the frames.
  std::vector<Frame> Exchange(proto::Opcode opcode, const std::vector<uint8_t>& payload = {},
                              int64_t ms = 0);
  /// Sends and returns the first frame of type `type` and opcode `opcode` within `ms`; fails the
  /// test and returns an empty frame when none comes. Other frames are dropped.
  Frame Await(proto::Opcode request, const std::vector<uint8_t>& payload, proto::PacketType type,
              proto::Opcode opcode, int64_t ms = 5000);
  /// The confirm of `opcode` to a request.
  Frame Confirm(proto::Opcode opcode, const std::vector<uint8_t>& payload = {}, int64_t ms = 5000) {
    return Await(opcode, payload, proto::PacketType::kConfirm, opcode, ms);
  }
  /// Waits up to `ms` for a frame without sending anything.
  std::optional<Frame> WaitFor(proto::PacketType type, proto::Opcode opcode, int64_t ms = 5000);

 private:
  std::vector<Frame> pending_;  // frames received but not yet looked at by Await/WaitFor
};

// Addresses of the test scenario's devices.
inline const proto::BdAddress kEcho =
    *proto::ParseBdAddress("00:1A:7D:DA:71:13");  // SPP echo ch 1, AG ch 3
inline const proto::BdAddress kLocked =
    *proto::ParseBdAddress("00:0B:CE:05:66:A1");  // PIN "1234", sink ch 1
inline const proto::BdAddress kSource = *proto::ParseBdAddress("00:80:25:1E:4B:02");  // source ch 2
inline const proto::BdAddress kHeadset =
    *proto::ParseBdAddress("00:16:94:2B:0C:7E");  // headset ch 1
inline const proto::BdAddress kAbsent =
    *proto::ParseBdAddress("00:00:00:00:00:99");  // not in the scenario

std::vector<uint8_t> Bytes(const proto::BdAddress& address);

/// Test row names from a row's `name` ("read-nvs" becomes "read_nvs").
template <class Row>
std::string RowName(const ::testing::TestParamInfo<Row>& row) {
  std::string name = row.param.name;
  for (char& c : name) c = (c == '-' || c == ' ') ? '_' : c;
  return name;
}
std::vector<uint8_t> Concat(std::initializer_list<std::vector<uint8_t>> parts);

}  // namespace tarvo::sim::testing
