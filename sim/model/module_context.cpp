#include "sim/model/module_context.h"

#include <fmt/format.h>

#include "proto/frame.h"
#include "sim/handlers/error_reply.h"
#include "sim/model/link_ops.h"

namespace tarvo::sim {

using proto::Opcode;

ModuleContext::ModuleContext(ModuleConfig module_config, std::vector<RemoteDevice> remote_devices,
                             const BehaviourRegistry& registry, platform::Clock& clock,
                             platform::TimerFactory& timers, ModuleOutput& output)
    : config(std::move(module_config)),
      settings(config.factory),
      nvs(FreshNvsImage(config.factory, config.firmware)),
      devices(std::move(remote_devices)),
      patch(config.patch),
      behaviours(registry),
      clock_(clock),
      output_(output),
      scheduler_(timers),
      stored_settings_(config.factory) {}

void ModuleContext::Confirm(uint8_t opcode, std::span<const uint8_t> payload) {
  SendFrame(static_cast<uint8_t>(proto::PacketType::kConfirm), opcode, payload);
}

void ModuleContext::Indicate(uint8_t opcode, std::span<const uint8_t> payload) {
  SendFrame(static_cast<uint8_t>(proto::PacketType::kIndication), opcode, payload);
}

void ModuleContext::Fail(const Request& request, uint8_t status) {
  Confirm(request.opcode, FailurePayload(request.opcode, status, request.payload));
}

void ModuleContext::SendFrame(uint8_t type, uint8_t opcode, std::span<const uint8_t> payload) {
  std::vector<uint8_t> frame = proto::MakeFrame(type, opcode, payload);
  if (frame.empty()) return;
  std::string_view note;
  switch (faults.OnSend(opcode)) {
    case FaultInjector::Corruption::kChecksum:
      frame[5] = static_cast<uint8_t>(frame[5] + 1);
      note = "fault: header checksum corrupted";
      break;
    case FaultInjector::Corruption::kEnd:
      frame.back() = 0xFC;
      note = "fault: end byte corrupted";
      break;
    case FaultInjector::Corruption::kNone: break;
  }
  TraceEvent event;
  event.kind = TraceEvent::Kind::kFrame;
  event.direction = Direction::kSent;
  event.type = type;
  event.opcode = opcode;
  event.payload = payload;
  event.note = note;
  Trace(event);
  Emit(frame);
}

void ModuleContext::SendRaw(std::span<const uint8_t> bytes) {
  TraceEvent event;
  event.kind = TraceEvent::Kind::kRaw;
  event.direction = Direction::kSent;
  event.payload = bytes;
  event.count = bytes.size();
  Trace(event);
  Emit(bytes);
}

void ModuleContext::SendBreak() {
  TraceEvent event;
  event.kind = TraceEvent::Kind::kBreak;
  event.direction = Direction::kSent;
  Trace(event);
  if (host_ready_) {
    output_.Break();
  } else {
    held_.push_back(Held{true, {}});
  }
}

void ModuleContext::Note(std::string_view text) {
  TraceEvent event;
  event.kind = TraceEvent::Kind::kNote;
  event.note = text;
  Trace(event);
}

void ModuleContext::Trace(const TraceEvent& event) {
  if (observer_ != nullptr) observer_->OnTrace(event);
}

void ModuleContext::SetHostReady(bool ready) {
  host_ready_ = ready;
  if (!ready) return;
  std::vector<Held> held;
  held.swap(held_);
  for (const Held& item : held) {
    if (item.is_break) {
      output_.Break();
    } else {
      output_.Write(item.bytes);
    }
  }
}

void ModuleContext::Emit(std::span<const uint8_t> bytes) {
  if (host_ready_) {
    output_.Write(bytes);
  } else {
    held_.push_back(Held{false, std::vector<uint8_t>(bytes.begin(), bytes.end())});
  }
}

void ModuleContext::SyncNvs() {
  if (settings == stored_settings_) return;
  const NvsImage before = nvs;
  StoreSettings(settings, nvs);
  stored_settings_ = settings;
  if (config.has_eeprom) return;
  for (const NvsRun& run : ChangedRuns(before, nvs)) {
    proto::PayloadBuilder p;
    p.U16(run.address).U8(static_cast<uint8_t>(run.bytes.size())).Bytes(run.bytes);
    Indicate(Opcode::WRITE_NVS, p);
  }
}

void ModuleContext::AdoptNvs() {
  settings = LoadSettings(nvs, config.factory);
  stored_settings_ = settings;
}

void ModuleContext::RestoreFactorySettings() {
  const proto::BdAddress address = settings.address;
  settings = config.factory;
  settings.address = address;
  settings.records = stored_settings_.records;
  settings.paired = stored_settings_.paired;
}

void ModuleContext::Restart(bool power_cycle) {
  scheduler_.CancelAll();
  for (auto& [port, link] : links.spp) {
    if (link.behaviour) link.behaviour->OnClosed();
  }
  links = LinkState{};
  inquiry = InquiryState{};
  patch.Reset();
  if (!config.has_eeprom) {
    if (power_cycle) {
      nvs = FreshNvsImage(config.factory, config.firmware);
      AdoptNvs();
    } else {
      // Link keys live in RAM without an EEPROM: a restart forgets them until the host writes
      // its mirror back. Nothing is reported: the host's mirror is what restores them.
      settings.paired.clear();
      StoreSettings(settings, nvs);
      stored_settings_ = settings;
    }
  }
  power = PowerState::kRestarting;
  if (power_cycle) {
    Announce(true);
  } else {
    After(config.timing.reset, [this] { Announce(false); });
  }
}

void ModuleContext::Announce(bool power_cycle) {
  const bool init_mode = config.await_init || !settings.HasValidAddress();
  if (!init_mode) return EnterBluetoothMode();
  if (power_cycle) {
    // The host's speed is not known yet: the module listens for the auto-baud byte 0x01.
    power = PowerState::kAwaitingAutoBaud;
    Note("initialisation mode: waiting for the auto-baud byte 0x01");
    return;
  }
  power = PowerState::kAwaitingInit;
  Indicate(+Opcode::AWAIT_INITIALIZATION_EVENT, {});
}

void ModuleContext::EnterBluetoothMode() {
  power = PowerState::kReady;
  proto::PayloadBuilder p;
  p.U8(static_cast<uint8_t>(config.firmware.size())).Text(config.firmware);
  Indicate(Opcode::VELDA_READY, p);
  StartIncomingPlans();
}

void ModuleContext::StartIncomingPlans() {
  for (RemoteDevice& device : devices) {
    for (std::size_t i = 0; i < device.incoming.size(); ++i) {
      if (device.incoming[i].done) continue;
      const proto::BdAddress peer = device.address;
      After(device.incoming[i].after, [this, peer, i] {
        RemoteDevice* dev = FindDevice(peer);
        if (dev == nullptr || dev->incoming[i].done) return;
        dev->incoming[i].done = true;
        const IncomingPlan plan = dev->incoming[i];
        const std::string refused = StartIncomingLink(*this, peer, plan.local_port, plan.channel);
        if (!refused.empty()) Note("incoming link not opened: " + refused);
      });
    }
  }
}

RemoteDevice* ModuleContext::FindDevice(const proto::BdAddress& address) {
  for (RemoteDevice& device : devices) {
    if (device.address == address) return &device;
  }
  return nullptr;
}

RemoteDevice* ModuleContext::Reachable(const proto::BdAddress& address) {
  RemoteDevice* device = FindDevice(address);
  return device != nullptr && device->present ? device : nullptr;
}

}  // namespace tarvo::sim
