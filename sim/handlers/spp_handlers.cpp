// Serial port profile: links, data, transparent mode, port settings and default connections.
#include <algorithm>

#include "proto/status_codes.h"
#include "sim/handlers/handlers.h"
#include "sim/model/link_ops.h"

namespace tarvo::sim {
namespace {

using proto::Opcode;

bool PortInRange(uint8_t port) {
  return port >= 1 && port <= kMaxLocalPort;
}

void ConfirmPort(ModuleContext& ctx, const Request& r, uint8_t port) {
  proto::PayloadBuilder p;
  p.U8(proto::status::kSuccess).U8(port);
  ctx.Confirm(r.opcode, p.bytes());
}

// Checks shared by outgoing link requests; returns 0 when the link may start.
uint8_t CheckOutgoing(ModuleContext& ctx, uint8_t port) {
  if (!ctx.radio_ready()) return proto::status::kCommandDisallowed;
  if (!PortInRange(port)) return proto::status::kPortOutOfRange;
  if (!ctx.settings.PortOpen(port)) return proto::status::kPortNotOpen;
  if (ctx.links.Find(port) != nullptr) return proto::status::kPortBusy;
  return proto::status::kSuccess;
}

// Payload: local port, address, remote port. Confirm: status, local port; then
// SPP_LINK_ESTABLISHED: status, address (1-6), local port (7), remote port (8).
void EstablishLink(ModuleContext& ctx, const Request& r) {
  if (r.payload.size() != 8) return ctx.Fail(r, proto::status::kInvalidParameter);
  const uint8_t port = r.payload[0];
  if (const uint8_t refused = CheckOutgoing(ctx, port)) return ctx.Fail(r, refused);
  ConfirmPort(ctx, r, port);
  StartOutgoingLink(ctx, port, proto::ReadBdAddress(r.payload.subspan(1)), r.payload[7]);
}

// Payload: local port. Confirm: status, local port; then SPP_LINK_RELEASED: reason, local port,
// address.
void ReleaseLinkRequest(ModuleContext& ctx, const Request& r) {
  if (r.payload.size() != 1) return ctx.Fail(r, proto::status::kInvalidParameter);
  const uint8_t port = r.payload[0];
  const SppLink* link = ctx.links.Find(port);
  if (link == nullptr) return ctx.Fail(r, proto::status::kNoActiveLink);
  if (!link->open) return ctx.Fail(r, proto::status::kCommandDisallowed);
  ConfirmPort(ctx, r, port);
  ctx.After(ctx.config.timing.release,
            [&ctx, port] { ReleaseLink(ctx, port, proto::status::kLocalHostTerminated); });
}

// Payload: local port, count (16 bits), data. Confirm: status, local port.
void SendData(ModuleContext& ctx, const Request& r) {
  if (proto::U16At(r.payload, 1) != r.payload.size() - 3) {
    return ctx.Fail(r, proto::status::kInvalidParameter);
  }
  const uint8_t port = r.payload[0];
  const uint8_t result = HostData(ctx, port, r.payload.subspan(3));
  proto::PayloadBuilder p;
  p.U8(result).U8(port);
  ctx.Confirm(Opcode::SPP_SEND_DATA, p);
}

// Payload: local port. Confirm: status, local port. Afterwards the line carries raw data until the
// host sends a break.
void TransparentMode(ModuleContext& ctx, const Request& r) {
  if (r.payload.size() != 1) return ctx.Fail(r, proto::status::kInvalidParameter);
  const uint8_t port = r.payload[0];
  if (!PortInRange(port)) return ctx.Fail(r, proto::status::kPortOutOfRange);
  if (!ctx.settings.PortOpen(port)) return ctx.Fail(r, proto::status::kPortNotOpen);
  if (ctx.links.FindOpen(port) == nullptr) return ctx.Fail(r, proto::status::kNoActiveLink);
  if (ctx.links.OpenLinks() > 1) return ctx.Fail(r, proto::status::kMoreThanOneLink);
  ConfirmPort(ctx, r, port);
  ctx.links.transparent_port = port;
}

// Payload: local port, then the port settings (kept as given). Confirm: status, local port.
void SetPortConfig(ModuleContext& ctx, const Request& r) {
  if (r.payload.empty() || r.payload.size() > 9)
    return ctx.Fail(r, proto::status::kInvalidParameter);
  if (!PortInRange(r.payload[0])) return ctx.Fail(r, proto::status::kPortOutOfRange);
  ctx.links.port_config[r.payload[0]].assign(r.payload.begin() + 1, r.payload.end());
  ConfirmPort(ctx, r, r.payload[0]);
}

// Confirm: status, local port, the port settings (115200 baud code, 8 data bits, 1 stop bit, no
// parity, no flow control until set).
void GetPortConfig(ModuleContext& ctx, const Request& r) {
  if (r.payload.size() != 1) return ctx.Fail(r, proto::status::kInvalidParameter);
  if (!PortInRange(r.payload[0])) return ctx.Fail(r, proto::status::kPortOutOfRange);
  static const std::vector<uint8_t> kDefault = {0x07, 0x03, 0x00, 0x00, 0x00};
  const auto found = ctx.links.port_config.find(r.payload[0]);
  proto::PayloadBuilder p;
  p.U8(proto::status::kSuccess).U8(r.payload[0]);
  p.Bytes(found != ctx.links.port_config.end() ? found->second : kDefault);
  ctx.Confirm(Opcode::SPP_GET_PORT_CONFIG, p);
}

// Payload: local port, address, remote port.
void StoreDefaultConnection(ModuleContext& ctx, const Request& r) {
  if (r.payload.size() != 8) return ctx.Fail(r, proto::status::kInvalidParameter);
  if (!PortInRange(r.payload[0])) return ctx.Fail(r, proto::status::kPortOutOfRange);
  ctx.links.default_connections[r.payload[0]] =
      DefaultConnection{proto::ReadBdAddress(r.payload.subspan(1)), r.payload[7]};
  ConfirmPort(ctx, r, r.payload[0]);
}

// Confirm: status, count, then per connection: local port, address, remote port.
void ListDefaultConnections(ModuleContext& ctx, const Request& r) {
  (void)r;
  proto::PayloadBuilder p;
  p.U8(proto::status::kSuccess).U8(static_cast<uint8_t>(ctx.links.default_connections.size()));
  for (const auto& [port, connection] : ctx.links.default_connections) {
    p.U8(port).Address(connection.peer).U8(connection.remote_channel);
  }
  ctx.Confirm(Opcode::SPP_GET_LIST_DEFAULT_CON, p);
}

void DeleteDefaultConnection(ModuleContext& ctx, const Request& r) {
  if (r.payload.size() != 1) return ctx.Fail(r, proto::status::kInvalidParameter);
  if (ctx.links.default_connections.erase(r.payload[0]) == 0) {
    return ctx.Fail(r, proto::status::kInvalidParameter);
  }
  ConfirmPort(ctx, r, r.payload[0]);
}

// Payload: local port; the link goes to the stored default connection of that port.
void ConnectDefaultConnection(ModuleContext& ctx, const Request& r) {
  if (r.payload.size() != 1) return ctx.Fail(r, proto::status::kInvalidParameter);
  const uint8_t port = r.payload[0];
  const auto found = ctx.links.default_connections.find(port);
  if (found == ctx.links.default_connections.end())
    return ctx.Fail(r, proto::status::kInvalidParameter);
  if (const uint8_t refused = CheckOutgoing(ctx, port)) return ctx.Fail(r, refused);
  const DefaultConnection connection = found->second;
  ConfirmPort(ctx, r, port);
  StartOutgoingLink(ctx, port, connection.peer, connection.remote_channel);
}

void GetPortsToOpen(ModuleContext& ctx, const Request& r) {
  (void)r;
  proto::PayloadBuilder p;
  p.U8(proto::status::kSuccess).U32(ctx.settings.ports_to_open);
  ctx.Confirm(Opcode::GET_PORTS_TO_OPEN, p);
}

// Payload: the 32-bit mask, bit 0 for port 1.
void SetPortsToOpen(ModuleContext& ctx, const Request& r) {
  const auto mask = proto::PayloadReader(r.payload).U32();
  if (r.payload.size() != 4 || !mask) return ctx.Fail(r, proto::status::kInvalidParameter);
  ctx.settings.ports_to_open = *mask;
  ConfirmOk(ctx, r);
}

// Confirm: status, local port, line state (bit 0: a link is open).
void GetPortStatus(ModuleContext& ctx, const Request& r) {
  if (r.payload.size() != 1) return ctx.Fail(r, proto::status::kInvalidParameter);
  proto::PayloadBuilder p;
  p.U8(proto::status::kSuccess).U8(r.payload[0]).U8(ctx.links.FindOpen(r.payload[0]) ? 0x01 : 0x00);
  ctx.Confirm(Opcode::SPP_GET_PORT_STATUS, p);
}

// DTR, RTS and break of a link's virtual line: payload local port, then the value.
void PortLine(ModuleContext& ctx, const Request& r) {
  if (r.payload.size() < 2) return ctx.Fail(r, proto::status::kInvalidParameter);
  if (ctx.links.FindOpen(r.payload[0]) == nullptr) return ctx.Fail(r, proto::status::kNoActiveLink);
  ConfirmPort(ctx, r, r.payload[0]);
}

// Payload: local port, timeout (16 bits).
void SetLinkTimeout(ModuleContext& ctx, const Request& r) {
  const auto timeout = proto::U16At(r.payload, 1);
  if (r.payload.size() != 3 || !timeout) return ctx.Fail(r, proto::status::kInvalidParameter);
  if (!PortInRange(r.payload[0])) return ctx.Fail(r, proto::status::kPortOutOfRange);
  ctx.links.link_timeout[r.payload[0]] = *timeout;
  ConfirmPort(ctx, r, r.payload[0]);
}

// Confirm: status, local port, timeout.
void GetLinkTimeout(ModuleContext& ctx, const Request& r) {
  if (r.payload.size() != 1) return ctx.Fail(r, proto::status::kInvalidParameter);
  const auto found = ctx.links.link_timeout.find(r.payload[0]);
  proto::PayloadBuilder p;
  p.U8(proto::status::kSuccess).U8(r.payload[0]);
  p.U16(found != ctx.links.link_timeout.end() ? found->second : ctx.settings.default_link_timeout);
  ctx.Confirm(Opcode::SPP_GET_LINK_TIMEOUT, p);
}

}  // namespace

void AddSppHandlers(HandlerTable& t) {
  t[+Opcode::SPP_ESTABLISH_LINK] = EstablishLink;
  t[+Opcode::SPP_RELEASE_LINK] = ReleaseLinkRequest;
  t[+Opcode::SPP_SEND_DATA] = SendData;
  t[+Opcode::SPP_TRANSPARENT_MODE] = TransparentMode;
  t[+Opcode::SPP_SET_PORT_CONFIG] = SetPortConfig;
  t[+Opcode::SPP_GET_PORT_CONFIG] = GetPortConfig;
  t[+Opcode::SPP_STORE_DEFAULT_CON] = StoreDefaultConnection;
  t[+Opcode::SPP_GET_LIST_DEFAULT_CON] = ListDefaultConnections;
  t[+Opcode::SPP_DELETE_DEFAULT_CON] = DeleteDefaultConnection;
  t[+Opcode::SPP_CONNECT_DEFAULT_CON] = ConnectDefaultConnection;
  t[+Opcode::GET_PORTS_TO_OPEN] = GetPortsToOpen;
  t[+Opcode::SET_PORTS_TO_OPEN] = SetPortsToOpen;
  t[+Opcode::SPP_GET_PORT_STATUS] = GetPortStatus;
  t[+Opcode::SPP_PORT_SET_DTR] = PortLine;
  t[+Opcode::SPP_PORT_SET_RTS] = PortLine;
  t[+Opcode::SPP_PORT_BREAK] = PortLine;
  t[+Opcode::SPP_SET_LINK_TIMEOUT] = SetLinkTimeout;
  t[+Opcode::SPP_GET_LINK_TIMEOUT] = GetLinkTimeout;
}

}  // namespace tarvo::sim
