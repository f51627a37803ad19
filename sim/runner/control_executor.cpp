#include "sim/runner/control_executor.h"

#include <sstream>

#include <fmt/format.h>

#include "proto/status_codes.h"
#include "sim/model/link_ops.h"
#include "sim/runner/state_report.h"

namespace tarvo::sim {

using Kind = ControlCommand::Kind;

std::vector<std::string> ControlExecutor::Run(std::string_view line) {
  auto parsed = ParseControlCommand(line);
  if (auto* error = std::get_if<std::string>(&parsed)) return {"error: " + *error};
  return Execute(std::get<ControlCommand>(parsed));
}

std::vector<std::string> ControlExecutor::Execute(const ControlCommand& c) {
  ModuleContext& ctx = module_.context();
  const std::string address = proto::FormatBdAddress(c.address);
  switch (c.kind) {
    case Kind::kNone: return {};
    case Kind::kHelp: {
      std::vector<std::string> lines;
      std::istringstream in(kControlHelp);
      for (std::string text; std::getline(in, text);) lines.push_back(text);
      return lines;
    }
    case Kind::kFrame: ctx.SendFrame(c.type, c.opcode, c.bytes); return {"ok frame sent"};
    case Kind::kRaw: ctx.SendRaw(c.bytes); return {fmt::format("ok {} bytes sent", c.bytes.size())};
    case Kind::kBreak: program_.HostBreak(); return {"ok break"};
    case Kind::kIncoming: {
      const std::string refused = StartIncomingLink(ctx, c.address, c.port, c.channel);
      if (!refused.empty()) return {"error: " + refused};
      return {fmt::format("ok {} opens a link to port {}", address, c.port)};
    }
    case Kind::kRelease:
      if (ctx.links.FindOpen(c.port) == nullptr)
        return {fmt::format("error: no link on port {}", c.port)};
      ReleaseLink(ctx, c.port, proto::status::kRemoteUserTerminated);
      return {"ok released"};
    case Kind::kData: {
      SppLink* link = ctx.links.FindOpen(c.port);
      if (link == nullptr) return {fmt::format("error: no link on port {}", c.port)};
      RemoteData(ctx, link->id, c.bytes);
      return {fmt::format("ok {} bytes sent", c.bytes.size())};
    }
    case Kind::kDrop:
      if (ctx.FindDevice(c.address) == nullptr) return {"error: no device " + address};
      DropDevice(ctx, c.address);
      return {"ok " + address + " out of range"};
    case Kind::kAppear: {
      RemoteDevice* device = ctx.FindDevice(c.address);
      if (device == nullptr) return {"error: no device " + address};
      device->present = true;
      return {"ok " + address + " in range"};
    }
    case Kind::kAudio:
      if (!c.on) {
        if (!ctx.links.sco_peer) return {"error: no audio link"};
        CloseAudio(ctx, proto::status::kRemoteUserTerminated, true);
        return {"ok audio closed"};
      }
      if (ctx.links.acl.count(c.address) == 0) return {"error: no ACL link to " + address};
      if (ctx.links.sco_peer) return {"error: an audio link is open"};
      OpenAudio(ctx, c.address);
      return {"ok audio open"};
    case Kind::kFault: ctx.faults.Add(c.rule); return {"ok fault " + DescribeFaultRule(c.rule)};
    case Kind::kFaultClear: ctx.faults.Clear(); return {"ok faults cleared"};
    case Kind::kFaultList: {
      std::vector<std::string> lines;
      for (const FaultRule& rule : ctx.faults.rules()) {
        if (rule.remaining != 0) lines.push_back("fault: " + DescribeFaultRule(rule));
      }
      if (lines.empty()) lines.push_back("no faults");
      return lines;
    }
    case Kind::kNoise:
      program_.SendNoise(c.count);
      return {fmt::format("ok {} bytes of noise", c.count)};
    case Kind::kFlood:
      program_.StartFlood(c.count, c.size);
      return {fmt::format("ok flood of {} frames", c.count)};
    case Kind::kSink: program_.SetSink(c.on); return {c.on ? "ok sink on" : "ok sink off"};
    case Kind::kState: {
      std::vector<std::string> lines = DescribeState(ctx);
      for (std::string& text : lines) text = "state: " + text;
      return lines;
    }
    case Kind::kPower: module_.PowerOn(); return {"ok power cycled"};
    case Kind::kRemote: {
      SppLink* link = ctx.links.FindOpen(c.port);
      if (link == nullptr) return {fmt::format("error: no link on port {}", c.port)};
      if (c.words.empty()) return {"error: what should the device do?"};
      const std::string refused = link->behaviour->OnCommand(*link->end, c.words);
      if (!refused.empty()) return {"error: " + refused};
      return {fmt::format("ok port {}: {}", c.port, link->behaviour->Describe())};
    }
    case Kind::kQuit: program_.Quit(); return {"ok quit"};
  }
  return {};
}

}  // namespace tarvo::sim
