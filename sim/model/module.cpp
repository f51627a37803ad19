#include "sim/model/module.h"

#include <algorithm>

#include <fmt/format.h>

#include "proto/status_codes.h"
#include "sim/handlers/handlers.h"
#include "sim/model/link_ops.h"

namespace tarvo::sim {

using proto::Opcode;

Module::Module(ModuleConfig config, std::vector<RemoteDevice> devices,
               const BehaviourRegistry& behaviours, platform::Clock& clock,
               platform::TimerFactory& timers, ModuleOutput& output)
    : ctx_(std::move(config), std::move(devices), behaviours, clock, timers, output),
      parser_(*this),
      implicit_(ctx_.config.implicit_break_gap) {}

void Module::PowerOn() {
  parser_.Reset();
  ctx_.Restart(true);
}

void Module::Receive(std::span<const uint8_t> bytes) {
  const platform::Millis now = ctx_.Now();
  std::vector<uint8_t> rest;  // bytes that go back to frame parsing after an implicit break
  while (!bytes.empty()) {
    if (!ctx_.links.transparent_port) {
      bytes = bytes.subspan(parser_.Feed(bytes, now));
      continue;
    }
    if (ctx_.config.implicit_break_gap.count() == 0) return ToLink(bytes);
    ImplicitBreak::Result result = implicit_.Feed(bytes, now);
    if (!result.data.empty()) ToLink(result.data);
    if (!result.leave) return WatchHeldBytes();
    ctx_.Note("a request frame after a pause: leaving transparent mode (implicit break)");
    LeaveTransparentMode(ctx_);
    rest = std::move(result.rest);
    bytes = rest;
  }
}

void Module::ReceiveBreak() {
  TraceEvent event;
  event.kind = TraceEvent::Kind::kBreak;
  event.direction = Direction::kReceived;
  ctx_.Trace(event);
  parser_.Reset();
  if (ctx_.links.transparent_port) {
    if (implicit_.holding()) ToLink(implicit_.Expire(ctx_.Now() + ctx_.config.implicit_break_gap));
    LeaveTransparentMode(ctx_);
  }
}

void Module::OnFrame(const proto::FrameView& frame) {
  TraceEvent event;
  event.kind = TraceEvent::Kind::kFrame;
  event.direction = Direction::kReceived;
  event.type = frame.type;
  event.opcode = frame.opcode;
  event.payload = frame.payload;
  if (frame.type != static_cast<uint8_t>(proto::PacketType::kRequest)) {
    event.note = "ignored: not a request";
    return ctx_.Trace(event);
  }
  if (ctx_.power == PowerState::kRestarting || ctx_.power == PowerState::kAwaitingAutoBaud) {
    event.note = "ignored: the module is starting";
    return ctx_.Trace(event);
  }
  const FaultInjector::RequestFault fault = ctx_.faults.OnRequest(frame.opcode);
  std::string note;
  switch (fault.kind) {
    case FaultInjector::RequestFault::Kind::kSilent: note = "fault: no reply"; break;
    case FaultInjector::RequestFault::Kind::kStatus:
      note = fmt::format("fault: status 0x{:02X}", fault.status);
      break;
    case FaultInjector::RequestFault::Kind::kDelay:
      note = fmt::format("fault: handled {} ms later", fault.delay.count());
      break;
    case FaultInjector::RequestFault::Kind::kNone: break;
  }
  event.note = note;
  ctx_.Trace(event);
  switch (fault.kind) {
    case FaultInjector::RequestFault::Kind::kSilent: return;
    case FaultInjector::RequestFault::Kind::kStatus:
      return ctx_.Fail(Request{frame.opcode, frame.payload}, fault.status);
    case FaultInjector::RequestFault::Kind::kDelay:
      ctx_.After(fault.delay,
                 [this, opcode = frame.opcode,
                  payload = std::vector<uint8_t>(frame.payload.begin(), frame.payload.end())] {
                   Handle(opcode, payload);
                 });
      return;
    case FaultInjector::RequestFault::Kind::kNone: break;
  }
  Handle(frame.opcode, frame.payload);
  if (ctx_.links.transparent_port) {
    // From the next byte on the line carries raw data.
    parser_.StopAfterFrame();
    implicit_.Reset(ctx_.Now());
  }
}

void Module::OnDrop(DropReason reason, std::span<const uint8_t> bytes) {
  TraceEvent event;
  event.kind = TraceEvent::Kind::kDropped;
  event.direction = Direction::kReceived;
  event.payload = bytes;
  event.count = bytes.size();
  event.note = DropReasonText(reason);
  ctx_.Trace(event);
  const bool awaiting =
      ctx_.power == PowerState::kAwaitingAutoBaud || ctx_.power == PowerState::kAwaitingInit;
  if (reason == DropReason::kStray && awaiting &&
      std::find(bytes.begin(), bytes.end(), 0x01) != bytes.end()) {
    // The auto-baud byte: the module has found the host's speed.
    ctx_.power = PowerState::kAwaitingInit;
    ctx_.Indicate(+Opcode::AWAIT_INITIALIZATION_EVENT, {});
  }
}

void Module::Handle(uint8_t opcode, std::span<const uint8_t> payload) {
  const Request request{opcode, payload};
  ctx_.handling_request = true;
  if (const Handler handler = RequestHandlers()[opcode]) {
    handler(ctx_, request);
  } else if (opcode < proto::kOpcodeCount && opcode != +Opcode::RESERVED_54 &&
             opcode != +Opcode::RESERVED_6A) {
    ctx_.Fail(request, proto::status::kUnsupported);
  } else {
    ctx_.Note(fmt::format("no reply: opcode 0x{:02X} is unknown to the module", opcode));
  }
  ctx_.handling_request = false;
  ctx_.SyncNvs();
}

void Module::ToLink(std::span<const uint8_t> bytes) {
  if (bytes.empty() || !ctx_.links.transparent_port) return;
  TraceEvent event;
  event.kind = TraceEvent::Kind::kRaw;
  event.direction = Direction::kReceived;
  event.payload = bytes;
  event.count = bytes.size();
  ctx_.Trace(event);
  HostData(ctx_, *ctx_.links.transparent_port, bytes);
}

// Held bytes become transparent data when the line stays quiet for the gap.
void Module::WatchHeldBytes() {
  if (!implicit_.holding()) return;
  ctx_.After(ctx_.config.implicit_break_gap, [this] { ToLink(implicit_.Expire(ctx_.Now())); });
}

}  // namespace tarvo::sim
