#include "sim/runner/state_report.h"

#include <fmt/format.h>

namespace tarvo::sim {
namespace {

const char* PowerText(PowerState power) {
  switch (power) {
    case PowerState::kAwaitingAutoBaud: return "initialisation mode, waiting for 0x01";
    case PowerState::kAwaitingInit: return "initialisation mode";
    case PowerState::kReady: return "Bluetooth operation";
    case PowerState::kRestarting: return "restarting";
  }
  return "?";
}

std::string Addresses(const std::set<proto::BdAddress>& set) {
  std::string text;
  for (const proto::BdAddress& address : set)
    text += (text.empty() ? "" : " ") + proto::FormatBdAddress(address);
  return text.empty() ? "none" : text;
}

}  // namespace

std::vector<std::string> DescribeState(const ModuleContext& ctx) {
  const ModuleSettings& s = ctx.settings;
  std::vector<std::string> lines;
  lines.push_back(fmt::format("module: {}, firmware {}, {}", PowerText(ctx.power),
                              ctx.config.firmware,
                              ctx.config.has_eeprom ? "with EEPROM" : "without EEPROM"));
  lines.push_back(fmt::format("name \"{}\", address {}, PIN \"{}\", class {:02X}{:02X}{:02X}",
                              s.name, proto::FormatBdAddress(s.address), s.pin,
                              s.class_of_device[2], s.class_of_device[1], s.class_of_device[0]));
  lines.push_back(fmt::format(
      "scan mode {:02X} {:02X}, ports to open 0x{:08X}, force master {}, audio 0x{:04X}, "
      "UART speed code {}",
      s.connectable, s.discoverable, s.ports_to_open, s.force_master, s.default_audio_config,
      s.uart_speed_code));
  for (std::size_t slot = 0; slot < s.records.size(); ++slot) {
    if (!s.records[slot].used()) continue;
    lines.push_back(fmt::format("record {}: port {}, {} bytes, {}", slot, s.records[slot].port(),
                                s.records[slot].bytes.size(),
                                s.records[slot].enabled ? "enabled" : "disabled"));
  }
  for (const auto& [port, link] : ctx.links.spp) {
    lines.push_back(fmt::format(
        "link port {}: {} channel {}, {}{}{}", port, proto::FormatBdAddress(link.peer),
        link.remote_channel, link.open ? "open" : "being set up", link.incoming ? ", incoming" : "",
        link.behaviour ? ", " + link.behaviour->Describe() : ""));
  }
  lines.push_back("ACL links: " + Addresses(ctx.links.acl));
  lines.push_back(fmt::format(
      "SDAP: {}, SCO: {}, transparent mode: {}",
      ctx.links.sdap_up ? proto::FormatBdAddress(*ctx.links.sdap_peer) : std::string("none"),
      ctx.links.sco_peer ? proto::FormatBdAddress(*ctx.links.sco_peer) : std::string("none"),
      ctx.links.transparent_port ? fmt::format("port {}", *ctx.links.transparent_port)
                                 : std::string("off")));
  lines.push_back("paired: " + Addresses(ctx.settings.paired));
  if (ctx.patch.applied_segments() > 0 || ctx.patch.applied_revision() != 0) {
    lines.push_back(fmt::format("patch applied: revision 0x{:08X}, {} segments",
                                ctx.patch.applied_revision(), ctx.patch.applied_segments()));
  }
  for (const RemoteDevice& device : ctx.devices) {
    lines.push_back(fmt::format(
        "device {} \"{}\": {}, {} services", proto::FormatBdAddress(device.address), device.name,
        device.present ? "in range" : "out of range", device.services.size()));
  }
  for (const FaultRule& rule : ctx.faults.rules()) {
    if (rule.remaining != 0) lines.push_back("fault: " + DescribeFaultRule(rule));
  }
  return lines;
}

}  // namespace tarvo::sim
