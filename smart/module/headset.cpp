#include "smart/module/headset.h"

#include <fmt/format.h>
#include <optional>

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

constexpr std::size_t kRecord = 3;
constexpr uint8_t kPort = kHeadsetPort;
constexpr uint16_t kAudioGatewayUuid = 0x1112;

void DisconnectSdapIfUp(PanelApp& app) {
  if (app.sdap_connected) SendSdapDisconnect(app);
}

void SendMicReport(PanelApp& app) {
  app.AddStatus(LevelLine("TX: Set Mic to ", app.mic_gain));
  SendMicGain(app, kPort);
}

void SendVolumeReport(PanelApp& app) {
  app.AddStatus(LevelLine("TX: Set Volume to ", app.speaker_volume));
  SendSpeakerGain(app, kPort);
}

void OnSdapConnect(PanelApp& app, uint8_t code) {
  if (code == status::kSuccess) {
    app.hs_state = 2;
    SendSdapServiceRequest(app, kAudioGatewayUuid);
  } else {
    app.hs_state = 0;
    app.AddStatus("*** SDAP Link Establishment Failed ***");
  }
}

void OnServiceRequest(PanelApp& app, uint8_t code) {
  const auto handle = ServiceRecordHandle(app.ReceivedPacket, app.firmware_version);
  if (code != status::kSuccess || !handle) {
    app.hs_state = 0;
    SendSdapDisconnect(app);
    app.AddStatus("*** SDAP Service Request Failed ***");
    return;
  }
  app.hs_state = 3;
  app.links[kRecord].service_handle = *handle;
  SendSdapAttributeRequest(app, *handle, kProtocolListAttribute);
}

void OnAttributeRequest(PanelApp& app, uint8_t code) {
  const auto channel = RfcommChannel(app.ReceivedPacket);
  if (code != status::kSuccess || !channel) {
    app.hs_state = 7;
    SendSdapDisconnect(app);
    app.AddStatus("*** SDAP Service Request Failed ***");
    return;
  }
  app.hs_state = 4;
  app.links[kRecord].remote_port = *channel;
  SendEstablishLink(app, kPort, kRecord);
}

void OnEstablishLink(PanelApp& app, uint8_t code) {
  if (code == status::kSuccess) {
    app.hs_state = 5;
    return;
  }
  if (code == status::kPortNotOpen) {
    app.AddStatus("*** Local Port not open, pls check Local SDB settings!***");
  }
  app.hs_state = 0;
  SendSdapDisconnect(app);
}

void OnLinkEstablished(PanelApp& app, uint8_t code) {
  if (code == status::kSuccess) {
    app.hs_state = 6;
    app.AddStatus("*** SPP Link established ***");
  } else {
    app.hs_state = 0;
    if (code == status::kLinkFailed) app.AddStatus("*** Link Establishment Failed ***");
  }
  SendSdapDisconnect(app);
}

void OnSdapDisconnect(PanelApp& app, std::optional<uint8_t> code) {
  uint8_t& h = app.hs_state;
  if (h == 6) {
    if (code == status::kSuccess) {
      h = 7;
      SendKeypad(app, kPort, kHeadsetButton);
    } else {
      h = 0;
      app.AddStatus("*** SDAP Link Disconnect Failed ***");
    }
  } else if (!app.port_open[kPort]) {
    // Another user's SDAP session ending must not drop a connected headset.
    h = 0;
  }
}

void Resend(PanelApp& app) {
  switch (app.hs_state) {
    case 7: SendKeypad(app, kPort, kHeadsetButton); break;
    case 15: SendMicReport(app); break;
    case 17: SendVolumeReport(app); break;
    case 21:
      app.AddStatus("TX: AT+CKPD=200");
      SendKeypad(app, kPort, kHeadsetButton);
      break;
    default: break;
  }
}

void OnSendData(PanelApp& app, uint8_t code) {
  uint8_t& h = app.hs_state;
  if (code == status::kSuccess) {
    app.hs_retries = 0;
    if (h == 7) {
      h = 15;
      app.mic_gain = 1;
      SendMicReport(app);
    } else if (h == 15) {
      h = 17;
      SendVolumeReport(app);
    } else if (h == 17) {
      h = 20;
    }
    return;
  }
  if (code == status::kDataNotSent) {
    if (h != 7 && h != 15 && h != 17 && h != 21) {
      SendError(app, kPort);
    } else if (app.hs_retries < kHeadsetRetries) {
      ++app.hs_retries;
      Resend(app);
    } else {
      app.AddStatus("*** ERROR: Data couldn't be sent ***");
      h = 20;
      SendReleaseLink(app, kPort);
    }
    return;
  }
  if (code == status::kNoActiveLink) {
    app.AddStatus("*** ERROR: Link not available ***");
    if (app.port_open[kPort]) {
      h = 20;
      SendReleaseLink(app, kPort);
    } else {
      h = 0;
    }
    DisconnectSdapIfUp(app);
  }
}

// One line of the gateway's result codes per packet.
void OnIncomingData(PanelApp& app) {
  const std::optional<AtLine> taken = TakeAtLine(app, kRecord, kPort, AtMode::kResult);
  if (!taken) return;
  const AtLine& line = *taken;
  uint8_t& h = app.hs_state;
  switch (line.code) {
    case kAtRing:
      // Connected and not ringing yet: 17 while the volume report is under way, 20 at rest,
      // 22 after an answered call.
      if (h == 17 || h == 20 || h == 22) {
        h = 21;
        app.ring_time = app.Now();
      }
      break;
    case kAtSpeakerGainResult:
      app.speaker_volume = ClampAudioLevel(line.value);
      app.AddStatus(fmt::format("TX: Setting local Volume to {:02X}", app.speaker_volume));
      SendSetVolume(app);
      break;
    case kAtMicrophoneGainResult:
      app.mic_gain = ClampAudioLevel(line.value);
      app.AddStatus(fmt::format("TX: Setting Mute to {:02X}", app.mic_gain));
      SendMuteMic(app);
      break;
    default: break;  // OK, ERROR and the rest need no answer
  }
}

}  // namespace

void RunHeadset(PanelApp& app) {
  const ReceivedPacket& p = app.ReceivedPacket;
  if (!ConcernsPort(p, kPort)) return;
  const auto code = p.P(0);
  uint8_t& h = app.hs_state;
  switch (static_cast<Opcode>(p.opcode)) {
    case Opcode::SDAP_CONNECT:
      if (h == 1 && code) OnSdapConnect(app, *code);
      break;
    case Opcode::SDAP_SERVICE_REQUEST:
      if (h == 2 && code) OnServiceRequest(app, *code);
      break;
    case Opcode::SDAP_ATTRIBUTE_REQUEST:
      if (h == 3 && code) OnAttributeRequest(app, *code);
      break;
    case Opcode::SPP_ESTABLISH_LINK:
      if (h == 4 && code) OnEstablishLink(app, *code);
      break;
    case Opcode::SPP_LINK_ESTABLISHED:
      if (h == 5 && code) OnLinkEstablished(app, *code);
      break;
    case Opcode::SDAP_DISCONNECT: OnSdapDisconnect(app, code); break;
    case Opcode::SPP_INCOMMING_LINK_ESTABLISHED:
      h = 15;
      app.hs_retries = 0;
      SendMicReport(app);
      break;
    case Opcode::SPP_SEND_DATA:
      if (p.IsConfirm() && code) OnSendData(app, *code);
      break;
    case Opcode::SPP_LINK_RELEASED:
      h = 0;
      DisconnectSdapIfUp(app);
      break;
    case Opcode::SPP_INCOMING_DATA:
      if (p.P(0) == kPort) OnIncomingData(app);
      break;
    default: break;
  }
}

}  // namespace tarvo::smart
