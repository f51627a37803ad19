#pragma once
// The audio gateway and the headset against the simulator's module model in-process. The remote
// headset or gateway is a scripted behaviour: it keeps every AT text the panel sends, refuses
// sends with the statuses the test queues, and sends the lines the test gives it.

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "sim/remotes/behaviour_registry.h"
#include "sim/remotes/remote_behaviour.h"
#include "tests/smart/panel_fixture.h"

namespace tarvo::smart::testing {

/// What the scripted remote device saw and is told to do.
struct AtRemoteScript {
  /// Every SPP_SEND_DATA the panel made to it, as text, refused ones included.
  std::vector<std::string> received;
  /// Confirm statuses for the next sends, first first; 0 once empty.
  std::deque<uint8_t> refusals;
  /// The open link, while there is one.
  sim::RemoteLink* link = nullptr;
};

class AtRemote final : public sim::RemoteBehaviour {
 public:
  explicit AtRemote(AtRemoteScript& script) : script_(script) {}
  void OnOpened(sim::RemoteLink& link) override { script_.link = &link; }
  uint8_t OnData(sim::RemoteLink& link, std::span<const uint8_t> bytes) override;
  void OnClosed() override { script_.link = nullptr; }
  std::string Describe() const override { return "scripted AT peer"; }

 private:
  AtRemoteScript& script_;
};

// Devices of the scenario (least significant byte first where the panel keeps them).
inline constexpr proto::BdAddress kHeadset{0x13, 0x71, 0xDA, 0x7D, 0x1A, 0x00};
inline constexpr proto::BdAddress kGateway{0xA1, 0x66, 0x05, 0xCE, 0x0B, 0x00};
inline constexpr proto::BdAddress kLockedHeadset{0x02, 0x4B, 0x1E, 0x25, 0x80, 0x00};
inline constexpr proto::BdAddress kPrinter{0x77, 0x66, 0x55, 0x44, 0x33, 0x00};
inline constexpr proto::BdAddress kAbsent{0x01, 0x00, 0x00, 0x00, 0xDE, 0x00};
inline constexpr uint8_t kHeadsetChannel = 5;
inline constexpr uint8_t kGatewayChannel = 7;

class AudioFixture : public PanelFixture {
 protected:
  AudioFixture();

  /// Starts the model (ports 1 to 4 open unless `ports_to_open` says otherwise), connects and
  /// lets the connect chain end; the inquiry list holds the scenario's devices.
  void Start(int ports_to_open = 15);
  /// Polls (1 ms steps) until `done` or `ms` have passed.
  bool RunUntil(const std::function<bool()>& done, int ms = 10000);
  /// Polls for `ms` milliseconds.
  void Run(int ms) {
    RunUntil([] { return false; }, ms);
  }
  /// The remote device sends `text` over its open link.
  void RemoteSays(const std::string& text);
  /// A rule of the model's fault injector ("status SPP_SEND_DATA 0x1F 1").
  void Fault(const std::string& rule);
  /// The status lines starting with "***", since the last call.
  std::vector<std::string> MachineLines();
  /// The opcodes of the requests the panel wrote, since the last call.
  std::vector<uint8_t> Requests();
  /// The stored device of the audio gateway (link record 2) or of the headset (record 3).
  void StoreHeadset(const proto::BdAddress& address);
  void StoreGateway(const proto::BdAddress& address);
  /// Inquiry list index of a scenario device.
  static std::size_t Entry(const proto::BdAddress& address);

  AtRemoteScript remote;
  sim::BehaviourRegistry registry;
  std::unique_ptr<SimOnLine> sim;

 private:
  std::vector<std::string> lines_;
};

}  // namespace tarvo::smart::testing
