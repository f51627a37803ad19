#pragma once
// Module: the simulated VELDA module as the host sees it through its UART: bytes in, bytes and
// breaks out, time from the injected clock and timers. It cuts the host's bytes into frames, hands
// requests to the handlers, carries raw data in transparent mode and applies the fault rules. The
// remote side (scenario devices, control commands) acts on it through context() and link_ops.h.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "sim/model/implicit_break.h"
#include "sim/model/module_context.h"
#include "sim/model/request_parser.h"

namespace tarvo::sim {

class Module final : private RequestParser::Listener {
 public:
  Module(ModuleConfig config, std::vector<RemoteDevice> devices,
         const BehaviourRegistry& behaviours, platform::Clock& clock,
         platform::TimerFactory& timers, ModuleOutput& output);

  void SetObserver(ModuleObserver* observer) { ctx_.SetObserver(observer); }

  /// Switches the module on (or off and on again): VELDA_READY at once, or initialisation mode.
  void PowerOn();
  /// Bytes from the host.
  void Receive(std::span<const uint8_t> bytes);
  /// A break from the host: ends transparent mode and drops a half-received frame.
  void ReceiveBreak();
  /// The host's RTS: while low the module holds back what it sends (hardware flow control).
  void SetHostRts(bool ready) { ctx_.SetHostReady(ready); }

  ModuleContext& context() { return ctx_; }
  const ModuleContext& context() const { return ctx_; }

 private:
  void OnFrame(const proto::FrameView& frame) override;
  void OnDrop(DropReason reason, std::span<const uint8_t> bytes) override;
  void Handle(uint8_t opcode, std::span<const uint8_t> payload);
  void ToLink(std::span<const uint8_t> bytes);
  void WatchHeldBytes();

  ModuleContext ctx_;
  RequestParser parser_;
  ImplicitBreak implicit_;
};

}  // namespace tarvo::sim
