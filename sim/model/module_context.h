#pragma once
// ModuleContext: the inside of the simulated module, shared by the link operations and the request
// handlers that start them (GAP, ACL links, SPP, SDAP, the SCO link, restart). It owns the state
// and offers what those need: replying (it is the module's Replies), time, and keeping the NVS in
// step with the settings. Handlers that need less get a narrower view of it
// (sim/handlers/handler_views.h).

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "proto/opcodes.h"
#include "proto/payload_builder.h"
#include "sim/model/fault_injector.h"
#include "sim/model/link_state.h"
#include "sim/model/module_config.h"
#include "sim/model/module_io.h"
#include "sim/model/module_registers.h"
#include "sim/model/module_settings.h"
#include "sim/model/nvs_layout.h"
#include "sim/model/patch_assembler.h"
#include "sim/model/replies.h"
#include "sim/model/scheduler.h"
#include "sim/remotes/behaviour_registry.h"
#include "sim/remotes/remote_device.h"

namespace tarvo::sim {

enum class PowerState : uint8_t {
  kAwaitingAutoBaud,  // initialisation mode after power-on: silent until the byte 0x01
  kAwaitingInit,  // initialisation mode: waits for AWAIT_INITIALIZATION_EVENT/ENTER_BLUETOOTH_MODE
  kReady,         // Bluetooth operation
  kRestarting,    // between RESET and its announcement: deaf
};

class ModuleContext final : public Replies {
 public:
  ModuleContext(ModuleConfig module_config, std::vector<RemoteDevice> remote_devices,
                const BehaviourRegistry& registry, platform::Clock& clock,
                platform::TimerFactory& timers, ModuleOutput& output);
  ModuleContext(const ModuleContext&) = delete;
  ModuleContext& operator=(const ModuleContext&) = delete;

  ModuleConfig config;
  ModuleSettings settings;
  NvsImage nvs;
  std::vector<RemoteDevice> devices;
  LinkState links;
  InquiryState inquiry;
  PatchAssembler patch;
  PowerState power = PowerState::kRestarting;
  FaultInjector faults;
  const BehaviourRegistry& behaviours;
  ModuleRegisters registers;

  // --- replies ---
  using Replies::Confirm;
  using Replies::Indicate;
  void Confirm(uint8_t opcode, std::span<const uint8_t> payload) override;
  void Indicate(uint8_t opcode, std::span<const uint8_t> payload) override;
  void Fail(const Request& request, uint8_t status) override;
  void SendFrame(uint8_t type, uint8_t opcode, std::span<const uint8_t> payload);
  void SendRaw(std::span<const uint8_t> bytes);
  void SendBreak();
  void Note(std::string_view text);
  void Trace(const TraceEvent& event);
  void SetObserver(ModuleObserver* observer) { observer_ = observer; }
  /// Host RTS low holds everything the module sends until it goes high again.
  void SetHostReady(bool ready);

  // --- time ---
  platform::Millis Now() const { return clock_.Now(); }
  Scheduler& scheduler() { return scheduler_; }
  Scheduler::Id After(platform::Millis delay, std::function<void()> action) {
    return scheduler_.After(delay, std::move(action));
  }
  /// While a request is handled, remote devices' data wait until its confirm has gone out.
  bool handling_request = false;

  // --- settings and NVS ---
  /// Stores changed settings in the NVS; a module without EEPROM reports the changed bytes with
  /// WRITE_NVS indications.
  void SyncNvs();
  /// The host wrote the NVS: the settings follow it.
  void AdoptNvs();
  /// Factory settings with the module's own address kept.
  void RestoreFactorySettings();

  // --- lifecycle ---
  /// Drops every link and pending action; a power cycle also loses the NVS of a module without
  /// EEPROM. Then the module starts: VELDA_READY after config.timing.reset (0 at power-on), or
  /// initialisation mode.
  void Restart(bool power_cycle);
  /// Leaves initialisation mode for Bluetooth operation and announces it with VELDA_READY.
  void EnterBluetoothMode();
  bool radio_ready() const { return power == PowerState::kReady; }

  // --- remote devices ---
  RemoteDevice* FindDevice(const proto::BdAddress& address);
  /// The device when it is in range.
  RemoteDevice* Reachable(const proto::BdAddress& address);

 private:
  void Emit(std::span<const uint8_t> bytes);
  void Announce(bool power_cycle);
  void StartIncomingPlans();

  platform::Clock& clock_;
  ModuleOutput& output_;
  ModuleObserver* observer_ = nullptr;
  Scheduler scheduler_;
  ModuleSettings stored_settings_;
  bool host_ready_ = true;
  struct Held {
    bool is_break = false;
    std::vector<uint8_t> bytes;
  };
  std::vector<Held> held_;
};

}  // namespace tarvo::sim
