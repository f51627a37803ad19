#include "smart/module/dispatcher.h"

#include <algorithm>
#include <string>

#include <fmt/format.h>

#include "proto/opcodes.h"
#include "smart/module/address_text.h"
#include "smart/module/audio_gateway.h"
#include "smart/module/dial_up_bridge.h"
#include "smart/module/file_transfer_steps.h"
#include "smart/module/headset.h"
#include "smart/module/inquiry_step.h"
#include "smart/module/panel_app.h"
#include "smart/module/setup_machine.h"
#include "smart/module/spp_link.h"

namespace tarvo::smart {

using proto::Opcode;

namespace {

// Address p[at..at+5]; bytes past the payload show as 0.
std::string Addr(const ReceivedPacket& p, std::size_t at) {
  const auto payload = p.Payload();
  return PanelAddressText(
      proto::ReadBdAddress(at < payload.size() ? payload.subspan(at) : std::span<const uint8_t>{}));
}

bool HasAddress(const ReceivedPacket& p, std::size_t at) {
  return p.length >= at + 6;
}

void SetPortOpen(PanelApp& app, std::optional<uint8_t> port, bool open) {
  if (port && *port < app.port_open.size()) app.port_open[*port] = open;
}

void ReadLocalName(PanelApp& app, const ReceivedPacket& p) {
  if (p.P(0) != 0) return;
  const auto length = p.P(1);
  if (!length) return;
  // The name field holds 30 bytes and a zero; a longer report is cut, and only bytes that came.
  const std::size_t available = p.length - 2u;
  const std::size_t take = std::min<std::size_t>({*length, PanelApp::kNameSize, available});
  app.local_name.fill(0);
  std::copy_n(p.payload.begin() + 2, take, app.local_name.begin());
  app.local_name_length = static_cast<uint8_t>(std::min<std::size_t>(*length, PanelApp::kNameSize));
}

void ReadFixedPin(PanelApp& app, const ReceivedPacket& p) {
  if (p.P(0) != 0) return;
  const auto length = p.P(1);
  if (!length) return;
  const std::size_t available = p.length - 2u;
  const std::size_t take = std::min<std::size_t>({*length, PanelApp::kPinSize, available});
  app.pin.fill(0);
  std::copy_n(p.payload.begin() + 2, take, app.pin.begin());
  app.pin_length = static_cast<uint8_t>(take);
}

void ReadLocalBda(PanelApp& app, const ReceivedPacket& p) {
  if (p.P(0) != 0 || !HasAddress(p, 1)) return;
  proto::BdAddress address = proto::ReadBdAddress(p.Payload().subspan(1));
  if (std::find(address.begin(), address.end(), 0xFF) != address.end()) address.fill(0);
  app.local_address = address;
}

void IncomingLink(PanelApp& app, const ReceivedPacket& p) {
  app.ports_changed = true;
  const auto port = p.P(6);
  if (!port) return;
  SetPortOpen(app, port, true);
  if (*port >= 1 && *port <= kLinkRecords) {
    app.links[*port - 1].address = proto::ReadBdAddress(p.Payload());
  }
  switch (*port) {
    case 1: app.spp_state = 5; break;
    case 2: app.dun_state = 1; break;
    case 3: app.ag_state = 20; break;
    case 4: app.hs_state = 10; break;
    default: break;
  }
}

void LinkReleased(PanelApp& app, const ReceivedPacket& p) {
  app.ports_changed = true;
  app.TransparentMode = false;
  const auto port = p.P(1);
  if (!port) return;
  SetPortOpen(app, port, false);
  // AT text left over from an ended link must not be answered on the next one.
  if (*port == 3 || *port == 4) app.links[*port - 1].at.count = 0;
  if (*port == 1) app.spp_state = 0;
  if (*port == 2) CloseBridge(app);
}

std::string IncomingData(PanelApp& app, const ReceivedPacket& p) {
  const auto port = p.P(0);
  const auto data = p.SppData();
  std::string line;
  if (app.spp_state != 10 && app.spp_state != 15) {
    line = fmt::format("Incoming Data, LP:{:02X} Data: ", p.Show(0));
    for (uint8_t c : data) {
      if (c != '\r' && c != '\n') line.push_back(static_cast<char>(c));
    }
  }
  if (port == 3) AppendAtData(app.links[2].at, data);
  if (port == 4) AppendAtData(app.links[3].at, data);
  return line;
}

void TransparentConfirm(PanelApp& app, const ReceivedPacket& p, std::string& line) {
  switch (p.Show(0)) {
    case 0x00:
      if (!p.P(0)) return;
      app.TransparentMode = true;
      app.ReceivePosition = 0;
      line = fmt::format("*** Tranparent Mode successfully set, LP:{:02X}", p.Show(1));
      break;
    case 0x1F: line = "*** Tranparent Mode failed, No active Link"; break;
    case 0x20: line = "*** Tranparent Mode failed, Port number out of range"; break;
    case 0x21:
      line = "*** Tranparent Mode failed, Port not opened, check Local SDB settings";
      break;
    case 0x23:
      line =
          "*** Tranparent Mode failed, only possible with ONE active link, close other links "
          "and try again.";
      break;
    default: break;
  }
}

void VeldaReady(PanelApp& app, const ReceivedPacket& p, std::string& line) {
  if (!app.has_eeprom && app.CurrentOperation == 0) app.CurrentOperation = 10;
  if (p.length >= 5) {
    int version = 0;
    for (std::size_t i = 1; i <= 4; ++i) version = version * 10 + (p.payload[i] - 0x30);
    app.firmware_version = static_cast<uint16_t>(version);
  }
  app.ports_changed = true;
  app.port_open.fill(false);
  app.spp_state = app.dun_state = app.ag_state = app.hs_state = 0;
  app.links[2].at.count = 0;
  app.links[3].at.count = 0;
  app.acl_count = 0;
  app.acl_changed = true;
  app.module_ready = true;
  line = "Tarvo Ready, v";
  const std::size_t last = std::min<std::size_t>(p.Show(0), p.length ? p.length - 1u : 0u);
  for (std::size_t i = 1; i <= last; ++i) line.push_back(static_cast<char>(p.payload[i]));
}

void AclEstablished(PanelApp& app, const ReceivedPacket& p, std::string& line) {
  const auto status = p.P(6);
  if (status == 4) {
    line = "*** Link Establishment Timed Out, Try again !! ***";
    return;
  }
  if (status == 5) {
    line = "*** Authentication failed, pls check Pin !! ***";
    return;
  }
  if (status != 0) return;
  ++app.acl_count;
  app.acl_changed = true;
  if (app.awaiting_gateway) {
    app.links[3].address = proto::ReadBdAddress(p.Payload());
    app.links[3].remote_port = 0xFF;
    app.hs_state = 40;
    app.awaiting_gateway = false;
  }
  int64_t t = 0;
  int64_t average = 0;
  if (app.spp_state == 1) {
    t = (app.Now() - app.acl_start).count();
    app.acl_sum_ms += t;
    ++app.acl_count_measured;
    average = app.acl_sum_ms / app.acl_count_measured;
  }
  line = fmt::format("ACL Established, Status:{:02x}, {}, Time: {}ms, Av: {}ms", 0, Addr(p, 0), t,
                     average);
}

void WriteNvsIndication(PanelApp& app, const ReceivedPacket& p) {
  if (p.length < 3) return;
  const std::size_t address = p.payload[0] + 256u * p.payload[1];
  const std::size_t count = std::min<std::size_t>(p.payload[2], p.length - 3u);
  for (std::size_t i = 0; i < count && address + i < app.NvsImage.size(); ++i) {
    app.NvsImage[address + i] = p.payload[3 + i];
  }
}

// The row of the table for this packet: its effect and its status line (empty: none).
std::string ActOnPacket(PanelApp& app) {
  const ReceivedPacket& p = app.ReceivedPacket;
  const auto s = [&p](std::size_t i) { return p.Show(i); };
  switch (static_cast<Opcode>(p.opcode)) {
    case Opcode::GAP_INQUIRY:
      app.CurrentOperation = 103;
      InquiryStep(app);
      return fmt::format("Inquiry complete, 0x{:02X}", s(0));
    case Opcode::GAP_DEVICE_FOUND:
      InquiryStep(app);
      return fmt::format("Devices found: {:02x}", app.inquiry.device_count);
    case Opcode::GAP_REMOTE_DEVICE_NAME:
      InquiryStep(app);
      return fmt::format("Remote Name Requested {:02X}, Status:{:02X} Device: {}",
                         app.inquiry.name_index, s(0), Addr(p, 1));
    case Opcode::GAP_READ_LOCAL_NAME:
      ReadLocalName(app, p);
      return fmt::format("Read Local Name, 0x{:02X}", s(0));
    case Opcode::GAP_WRITE_LOCAL_NAME: return fmt::format("Write Local Name, 0x{:02x}", s(0));
    case Opcode::GAP_READ_LOCAL_BDA:
      ReadLocalBda(app, p);
      return fmt::format("Read Local BD_Addr, 0x{:02x}", s(0));
    case Opcode::GAP_SET_SCANMODE: return fmt::format("Scan Mode Set, Status:{:02x}", s(0));
    case Opcode::SPP_SET_PORT_CONFIG: return fmt::format("Set Port Config, Status:{:02x}", s(0));
    case Opcode::SPP_GET_PORT_CONFIG: return fmt::format("Get Port Config, Status:{:02x}", s(0));
    case Opcode::SPP_PORT_CONFIG_CHANGED: return fmt::format("Port Config Changed {:02X}", s(0));
    case Opcode::SPP_ESTABLISH_LINK:
      return fmt::format("Establishing Link LP:{:02X}, Status:{:02x}", s(1), s(0));
    case Opcode::SPP_LINK_ESTABLISHED:
      app.ports_changed = true;
      if (p.P(0) == 0) SetPortOpen(app, p.P(7), true);
      return fmt::format("Link Established, Status, 0x{:02X}, {}, LP:{:02X}, RP:{:02X}", s(0),
                         Addr(p, 1), s(7), s(8));
    case Opcode::SPP_INCOMMING_LINK_ESTABLISHED:
      IncomingLink(app, p);
      return fmt::format("Incoming Link Established, 0x{:02X}, {}", s(6), Addr(p, 0));
    case Opcode::SPP_RELEASE_LINK:
      return fmt::format("Releasing SPP Link, Port:{:02x}, Status:{:02x}", s(1), s(0));
    case Opcode::SPP_LINK_RELEASED:
      LinkReleased(app, p);
      return fmt::format("SPP Link Released LP:{:02X}, Reason:{:02X}", s(1), s(0));
    case Opcode::SPP_SEND_DATA:
      if (app.spp_state == 10) return {};
      return fmt::format("Data Sent, LP:{:02X}, Status:{:02x}", s(1), s(0));
    case Opcode::SPP_INCOMING_DATA: return IncomingData(app, p);
    case Opcode::SPP_TRANSPARENT_MODE: {
      std::string line;
      if (p.IsIndication()) {
        app.TransparentMode = false;
        if (app.ModulePort.IsOpen()) app.ModulePort.ClearBreak();
        line = fmt::format("*** Transparent Mode left, LP:{:02X}", s(0));
      } else if (p.IsConfirm()) {
        TransparentConfirm(app, p, line);
      }
      return line;
    }
    case Opcode::GAP_GET_FIXED_PIN:
      ReadFixedPin(app, p);
      return fmt::format("Get Fixed Pin, Status:{:02x}", s(0));
    case Opcode::GAP_SET_FIXED_PIN: return fmt::format("Set Fixed Pin, 0x{:02x}", s(0));
    case Opcode::RESTORE_FACTORY_SETTINGS:
      return fmt::format("Restore Factory Settings, 0x{:02X}", s(0));
    case Opcode::FORCE_MASTER_ROLE: return fmt::format("Set Force Master Mode, 0x{:02X}", s(0));
    case Opcode::SET_PORTS_TO_OPEN: return fmt::format("Set Ports to Open, 0x{:02X}", s(0));
    case Opcode::CHANGE_NVS_UART_SPEED: return fmt::format("Change NVS UART Speed, 0x{:02X}", s(0));
    case Opcode::VELDA_READY: {
      std::string line;
      VeldaReady(app, p, line);
      return line;
    }
    case Opcode::CHANGE_LOCAL_BDADDRESS: return fmt::format("Change Local BDAddr, 0x{:02X}", s(0));
    case Opcode::STORE_CLASS_OF_DEVICE: return fmt::format("Store Class of Device, 0x{:02X}", s(0));
    case Opcode::ENABLE_SDP_RECORD:
      return fmt::format("Enable SDB Record {:02X}, 0x{:02X}", s(1), s(0));
    case Opcode::DELETE_SDP_RECORDS: return fmt::format("Delete SDB Records, 0x{:02X}", s(0));
    case Opcode::STORE_SPP_RECORD: return fmt::format("Store SPP Record, 0x{:02X}", s(0));
    case Opcode::STORE_DUN_RECORD: return fmt::format("Store DUN Record, 0x{:02X}", s(0));
    case Opcode::STORE_SDP_RECORD: return fmt::format("Store SDP Record, 0x{:02X}", s(0));
    case Opcode::SDAP_CONNECT:
      if (p.P(0) == 0) app.sdap_connected = true;
      return fmt::format("SDAP Connect Status:{:02X}", s(0));
    case Opcode::SDAP_DISCONNECT:
      if (p.P(0) == 0) app.sdap_connected = false;
      return fmt::format("SDAP Disconnect Status:{:02x}", s(0));
    case Opcode::SDAP_CONNECTION_LOST:
      app.sdap_connected = false;
      return fmt::format("SDAP Connection Lost Reason:{:02x}", s(0));
    case Opcode::SDAP_SERVICE_BROWSE:
      return fmt::format("Service Browse Status:{:02X}, Port:{:02x}, UUID:{:02x}{:02x}", s(0), s(6),
                         s(5), s(4));
    case Opcode::GAP_POWER_SAVE_MODE_CHANGED:
      return fmt::format("Power Save Mode Changed, Status:{:02x} Mode:{:02x}", s(0), s(7));
    case Opcode::SPP_PORT_STATUS_CHANGED: return fmt::format("Port Status Changed {:02X}", s(0));
    case Opcode::WRITE_ROM_PATCH: return fmt::format("Write ROM Patch, 0x{:02X}", s(0));
    case Opcode::WRITE_OPERATION_MODE: return fmt::format("Write Operation Mode, 0x{:02X}", s(0));
    case Opcode::SET_EVENT_FILTER: return fmt::format("Set Event Filter, 0x{:02X}", s(0));
    case Opcode::GAP_ACL_ESTABLISHED: {
      std::string line;
      AclEstablished(app, p, line);
      return line;
    }
    case Opcode::GAP_ACL_TERMINATED:
      --app.acl_count;
      app.acl_changed = true;
      return fmt::format("ACL Terminated, Status:{:02x}, {}", s(6), Addr(p, 0));
    case Opcode::SET_DEFAULT_AUDIO_CONFIG:
      return fmt::format("Set Default Audio Config, 0x{:02X}", s(0));
    case Opcode::GAP_ESTABLISH_SCO_LINK:
      if (p.IsIndication()) {
        if (p.P(0) == 0) app.sco_active = true;
        return fmt::format("SCO Link Established, Status, {:02X}, {}", s(0), Addr(p, 1));
      }
      return fmt::format("Establishing SCO Link, Status, {:02X}, {}", s(0), Addr(p, 1));
    case Opcode::GAP_RELEASE_SCO_LINK:
      if (p.P(0) == 0) app.sco_active = false;
      return fmt::format("SCO Link Released, Status:{:02X} Reason:{:02X}", s(0), s(1));
    case Opcode::GAP_MUTE_MIC: return fmt::format("Microphone Volume Set, Status:{:02X}", s(0));
    case Opcode::GAP_SET_VOLUME: return fmt::format("Speaker Volume Set, Status:{:02X}", s(0));
    case Opcode::GAP_CHANGE_SCO_PACKET: return fmt::format("SCO Packet Changed, 0x{:02x}", s(0));
    case Opcode::AWAIT_INITIALIZATION_EVENT:
      if (p.IsIndication()) {
        if (app.CurrentOperation == 0) app.CurrentOperation = 150;
        return "Await Initialization Mode";
      }
      return fmt::format("Enter BT Mode, Status: 0x{:02X}", s(0));
    case Opcode::WRITE_NVS:
      if (p.IsIndication()) {
        WriteNvsIndication(app, p);
        return "Write NVS Indicator";
      }
      return fmt::format("Write NVS Confirm, Status: {:02X}", s(0));
    case Opcode::GAP_GET_PIN:
      // The dialog asks for the PIN; a packet too short to name the device asks nothing.
      if (p.IsIndication() && HasAddress(p, 0)) {
        app.pin_request_address = proto::ReadBdAddress(p.Payload());
        app.CurrentOperation = 200;
      }
      return {};
    default: return {};
  }
}

}  // namespace

void DispatchPacket(PanelApp& app) {
  std::string line = ActOnPacket(app);
  if (!line.empty()) app.AddStatus(std::move(line));
  if (app.log_to_file && app.log) app.log->LogReceivedPacket(app.ReceivedPacket);
  if (app.spp_state != 0) RunSppLink(app);
  if (app.dun_state != 0) RunDialUpBridge(app);
  if (app.ag_state != 0) RunAudioGateway(app);
  if (app.hs_state != 0) RunHeadset(app);
  if (app.CurrentOperation != 0) RunSetup(app);
  app.ReceivedPacket.complete = false;
}

void HandleRawInput(PanelApp& app) {
  const std::size_t count = std::min<std::size_t>(app.ReceivePosition, app.RawReceiveBuffer.size());
  const std::span<const uint8_t> raw(app.RawReceiveBuffer.data(), count);
  if (app.spp_state == 15) {
    FileReceiveStep(app, raw);
  } else if (app.spp_state == 5 && count > 0) {
    std::string shown(kRawLineWidth, ' ');
    std::copy_n(raw.begin(), std::min<std::size_t>(count, kRawLineWidth), shown.begin());
    app.AddStatus(fmt::format("Rx(RAW): {}", shown));
  }
  // Taken in every state, so a run nobody shows or stores cannot hold the poll.
  app.ReceivePosition = 0;
}

}  // namespace tarvo::smart
