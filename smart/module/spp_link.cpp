#include "smart/module/spp_link.h"

#include "proto/opcodes.h"
#include "smart/module/command_builders.h"
#include "smart/module/file_transfer_steps.h"
#include "smart/module/panel_app.h"

namespace tarvo::smart {

using proto::Opcode;

namespace {

constexpr uint16_t kSerialPortUuid = 0x1101;
constexpr uint16_t kDialUpUuid = 0x1103;

void ToDisconnect(PanelApp& app) {
  app.spp_state = 4;
  SendSdapDisconnect(app);
}

}  // namespace

void StartSppLink(PanelApp& app, bool dial_up_service) {
  app.dial_up_service = dial_up_service;
  app.spp_state = 1;
  app.acl_start = app.Now();
  SendSdapConnect(app, 0);
}

void RunSppLink(PanelApp& app) {
  const ReceivedPacket& p = app.ReceivedPacket;
  const auto op = static_cast<Opcode>(p.opcode);
  if (op == Opcode::SPP_INCOMMING_LINK_ESTABLISHED) {
    app.spp_state = 5;
    return;
  }
  if (op == Opcode::SPP_LINK_RELEASED) {
    app.spp_state = 0;
    app.AddStatus("*** SPP Link released ***");
    return;
  }
  const auto status = p.P(0);
  switch (app.spp_state) {
    case 1:
      if (op != Opcode::SDAP_CONNECT || !status) break;
      if (*status == 0) {
        app.spp_state = 2;
        SendSdapServiceBrowse(app, app.dial_up_service ? kDialUpUuid : kSerialPortUuid);
      } else {
        app.spp_state = 0;
        app.AddStatus("*** SDAP Link Establishment Failed ***");
      }
      break;
    case 2:
      if (op != Opcode::SDAP_SERVICE_BROWSE || !status) break;
      if (*status == 0) {
        app.spp_state = 3;
        const uint8_t wanted = app.dial_up_service ? 0x03 : 0x01;
        if (p.P(4) == wanted && p.P(5) == 0x11 && p.P(6)) app.links[0].remote_port = *p.P(6);
        SendEstablishLink(app, 1, 0);
      } else {
        ToDisconnect(app);
        app.AddStatus("*** SDAP Service Browse Failed ***");
      }
      break;
    case 3:
      if (op == Opcode::SPP_ESTABLISH_LINK && status && *status != 0) {
        if (*status == 0x21) {
          app.AddStatus("*** Local Port not open, pls check Local SDB settings!***");
        }
        ToDisconnect(app);
      } else if (op == Opcode::SPP_LINK_ESTABLISHED) {
        ToDisconnect(app);
      }
      break;
    case 4:
      if (op != Opcode::SDAP_DISCONNECT || !status) break;
      if (*status != 0) {
        app.spp_state = 0;
        app.AddStatus("*** SDAP Link Disconnect Failed ***");
      } else if (app.port_open[1]) {
        app.spp_state = 5;
      } else {
        app.spp_state = 0;
        app.AddStatus("*** SPP Link Establishment Failed ***");
      }
      break;
    case 10:
      if (op == Opcode::SPP_SEND_DATA && p.IsConfirm()) FileSendStep(app);
      break;
    case 15:
      if (op == Opcode::SPP_INCOMING_DATA && p.IsIndication() && p.P(0) == 1) {
        FileReceiveStep(app, p.SppData());
      }
      break;
    default: break;
  }
}

}  // namespace tarvo::smart
