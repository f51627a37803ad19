#include "smart/module/audio_gateway.h"

#include "proto/opcodes.h"
#include "proto/status_codes.h"
#include "smart/module/at_line_parser.h"
#include "smart/module/at_senders.h"
#include "smart/module/audio_levels.h"
#include "smart/module/audio_port_packets.h"
#include "smart/module/command_builders.h"
#include "smart/module/panel_app.h"
#include "smart/module/sdap_replies.h"

namespace tarvo::smart {

using proto::Opcode;
namespace status = proto::status;

namespace {

constexpr std::size_t kRecord = 2;
constexpr uint8_t kPort = kAudioGatewayPort;
constexpr uint16_t kHeadsetUuid = 0x1108;
constexpr uint8_t kScoParameter = 0x80;

void FailServiceRequest(PanelApp& app) {
  app.ag_state = 7;
  SendSdapDisconnect(app);
  app.AddStatus("*** SDAP Service Request Failed ***");
}

void ReportPortNotOpen(PanelApp& app, uint8_t code) {
  if (code == status::kPortNotOpen) {
    app.AddStatus("*** Local Port not open, pls check Local SDB settings!***");
  }
}

void OnServiceRequest(PanelApp& app, uint8_t code) {
  const auto handle = ServiceRecordHandle(app.ReceivedPacket, app.firmware_version);
  if (code != status::kSuccess || !handle) return FailServiceRequest(app);
  app.ag_state = 3;
  app.links[kRecord].service_handle = *handle;
  SendSdapAttributeRequest(app, *handle, kProtocolListAttribute);
}

void OnAttributeRequest(PanelApp& app, uint8_t code) {
  const auto channel = RfcommChannel(app.ReceivedPacket);
  if (code != status::kSuccess || !channel) return FailServiceRequest(app);
  app.ag_state = 4;
  app.links[kRecord].remote_port = *channel;
  SendEstablishLink(app, kPort, kRecord);
}

void OnEstablishLink(PanelApp& app, uint8_t code) {
  uint8_t& a = app.ag_state;
  if (a == 4) {
    if (code == status::kSuccess) {
      a = 5;
      return;
    }
    ReportPortNotOpen(app, code);
    a = 7;
    SendSdapDisconnect(app);
  } else if (a == 10) {
    if (code == status::kSuccess) {
      a = 11;
      return;
    }
    a = 0;
    ReportPortNotOpen(app, code);
  }
}

void OnLinkEstablished(PanelApp& app, uint8_t code) {
  uint8_t& a = app.ag_state;
  if (a == 5) {
    if (code == status::kSuccess) {
      a = 6;
      app.AddStatus("*** Device successfully paired ***");
      // The dialog ticks "use stored device" for a paired headset; done here, so it is not
      // missed when the release confirm arrives in the same poll.
      app.use_stored_device = true;
      SendReleaseLink(app, kPort);
    } else {
      a = 7;
      if (code == status::kLinkFailed) app.AddStatus("*** Pairing Failed, check Pin ***");
      SendSdapDisconnect(app);
    }
  } else if (a == 11) {
    if (code == status::kSuccess) {
      a = 12;
      app.AddStatus("*** SPP Link established ***");
      app.ring_time = app.Now();
      SendRing(app, kPort);
    } else {
      a = 0;
      if (code == status::kLinkFailed) app.AddStatus("*** Link Establishment Failed ***");
    }
  }
}

void OnSendData(PanelApp& app, uint8_t code) {
  uint8_t& a = app.ag_state;
  if (code == status::kNoActiveLink) {
    app.AddStatus("*** ERROR: Link not available ***");
    if (app.port_open[kPort]) {
      a = 33;
      SendReleaseLink(app, kPort);
    } else {
      a = 0;
    }
    return;
  }
  if (code == status::kDataNotSent) {
    // The headset was busy: the same text again, as often as it takes.
    if (a == 12) SendRing(app, kPort);
    if (a == 14 || a == 22 || a == 31) SendOk(app, kPort);
    return;
  }
  if (code != status::kSuccess) return;
  switch (a) {
    case 12: a = 13; break;
    case 14:
      a = 15;
      SendEstablishScoLink(app, kRecord);
      break;
    case 22:
      a = 23;
      SendEstablishScoLink(app, kRecord);
      break;
    case 31:
      a = 32;
      SendReleaseScoLink(app);
      break;
    default: break;
  }
}

void OnScoLink(PanelApp& app, uint8_t code) {
  if (code != status::kSuccess) {
    app.AddStatus("*** ERROR: SCO Establishment failed !***");
    return;
  }
  uint8_t& a = app.ag_state;
  const bool confirm = app.ReceivedPacket.IsConfirm();
  if (confirm && (a == 15 || a == 23)) {
    ++a;
  } else if (!confirm && (a == 16 || a == 24)) {
    a = 30;
  }
}

// One line of the headset's AT commands per packet.
void OnIncomingData(PanelApp& app) {
  const std::optional<AtLine> taken = TakeAtLine(app, kRecord, kPort, AtMode::kCommand);
  if (!taken) return;
  const AtLine& line = *taken;
  uint8_t& a = app.ag_state;
  switch (line.code) {
    case kAtKeypad:
      if (a == 13 || a == 21 || a == 30) {
        ++a;
        SendOk(app, kPort);
      }
      break;
    case kAtSpeakerGainCommand:
      app.speaker_volume = ClampAudioLevel(line.value);
      SendOk(app, kPort);
      break;
    case kAtMicrophoneGainCommand:
      app.mic_gain = ClampAudioLevel(line.value);
      SendOk(app, kPort);
      break;
    default: break;  // known commands the gateway does not act on get no answer
  }
}

}  // namespace

void RunAudioGateway(PanelApp& app) {
  app.links[kRecord].sco_parameter = kScoParameter;
  const ReceivedPacket& p = app.ReceivedPacket;
  if (!ConcernsPort(p, kPort)) return;
  const auto code = p.P(0);
  uint8_t& a = app.ag_state;
  switch (static_cast<Opcode>(p.opcode)) {
    case Opcode::SDAP_CONNECT:
      if (a != 1 || !code) break;
      if (*code == status::kSuccess) {
        a = 2;
        SendSdapServiceRequest(app, kHeadsetUuid);
      } else {
        a = 0;
        app.AddStatus("*** SDAP Link Establishment Failed ***");
      }
      break;
    case Opcode::SDAP_SERVICE_REQUEST:
      if (a == 2 && code) OnServiceRequest(app, *code);
      break;
    case Opcode::SDAP_ATTRIBUTE_REQUEST:
      if (a == 3 && code) OnAttributeRequest(app, *code);
      break;
    case Opcode::SPP_ESTABLISH_LINK:
      if (code) OnEstablishLink(app, *code);
      break;
    case Opcode::SPP_LINK_ESTABLISHED:
      if (code) OnLinkEstablished(app, *code);
      break;
    case Opcode::SPP_RELEASE_LINK:
      if (a == 6) {
        a = 7;
        SendSdapDisconnect(app);
      }
      break;
    case Opcode::SDAP_DISCONNECT:
      if (a != 7) break;
      a = 0;
      if (code != status::kSuccess) app.AddStatus("*** SDAP Link Disconnect Failed ***");
      break;
    case Opcode::SPP_INCOMMING_LINK_ESTABLISHED: a = 21; break;
    case Opcode::SPP_LINK_RELEASED: a = 0; break;
    case Opcode::SPP_SEND_DATA:
      if (p.IsConfirm() && code) OnSendData(app, *code);
      break;
    case Opcode::GAP_ESTABLISH_SCO_LINK:
      if (code) OnScoLink(app, *code);
      break;
    case Opcode::GAP_RELEASE_SCO_LINK:
      if (a == 32) {
        a = 33;
        SendReleaseLink(app, kPort);
      }
      break;
    case Opcode::SPP_INCOMING_DATA:
      if (p.P(0) == kPort) OnIncomingData(app);
      break;
    default: break;
  }
}

}  // namespace tarvo::smart
