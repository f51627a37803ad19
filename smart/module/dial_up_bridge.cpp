#include "smart/module/dial_up_bridge.h"

#include <algorithm>
#include <array>
#include <span>

#include "proto/opcodes.h"
#include "smart/module/command_builders.h"
#include "smart/module/data_senders.h"
#include "smart/module/panel_app.h"

namespace tarvo::smart {

using proto::Opcode;

namespace {

bool OpenModem(PanelApp& app) {
  if (app.ModemPort.IsOpen()) return true;
  if (app.ModemPortNumber == 0) return false;
  try {
    PortSettings settings;
    settings.baud = kModemBaud;
    app.ModemPort.Open(app.ModemPortNumber, settings);
    app.ModemPort.PurgeRx();
    app.ModemPort.PurgeTx();
    return true;
  } catch (const CSerialException&) {
    app.ModemPort.Close();
    return false;
  }
}

void SendPending(PanelApp& app) {
  const std::size_t n = std::min<std::size_t>(app.bridge_pending, kBridgePiece);
  if (n > 0) SendSppData(app, 2, std::span(app.bridge_out).first(n));
}

// Bytes queued on the modem port that fit into the modem buffer; 0 when none or they do not fit.
std::size_t ModemBytesThatFit(PanelApp& app) {
  if (!app.ModemPort.IsOpen()) return 0;
  try {
    const std::size_t waiting = app.ModemPort.BytesWaiting().bytes;
    if (waiting == 0 || app.modem_count + waiting > PanelApp::kModemBufferSize) return 0;
    return waiting;
  } catch (const CSerialException&) {
    return 0;
  }
}

void ReadModem(PanelApp& app, std::size_t count) {
  try {
    app.modem_count = static_cast<uint16_t>(
        app.modem_count + app.ModemPort.Read(app.modem_buffer.data() + app.modem_count, count));
  } catch (const CSerialException&) {
  }
}

void ForwardModemOutput(PanelApp& app) {
  if (const std::size_t waiting = ModemBytesThatFit(app)) ReadModem(app, waiting);
  // One piece in flight: sending again before the module confirmed the last piece would repeat
  // its bytes on the link. The modem buffer holds what waits meanwhile.
  if (app.bridge_pending != 0) return;
  const std::size_t move = std::min<std::size_t>(app.modem_count, kBridgePiece);
  if (move == 0) return;
  std::copy_n(app.modem_buffer.begin(), move, app.bridge_out.begin());
  std::copy(app.modem_buffer.begin() + move, app.modem_buffer.begin() + app.modem_count,
            app.modem_buffer.begin());
  app.modem_count = static_cast<uint16_t>(app.modem_count - move);
  app.bridge_pending = static_cast<uint16_t>(move);
  SendPending(app);
}

void Acknowledged(PanelApp& app) {
  if (app.bridge_pending < kBridgePiece) {
    app.bridge_pending = 0;
    return;
  }
  std::copy(app.bridge_out.begin() + kBridgePiece, app.bridge_out.begin() + app.bridge_pending,
            app.bridge_out.begin());
  app.bridge_pending = static_cast<uint16_t>(app.bridge_pending - kBridgePiece);
  SendPending(app);
}

void OnPacket(PanelApp& app) {
  const ReceivedPacket& p = app.ReceivedPacket;
  switch (static_cast<Opcode>(p.opcode)) {
    case Opcode::SPP_INCOMMING_LINK_ESTABLISHED:
      if (OpenModem(app)) {
        app.modem_count = 0;
        app.bridge_pending = 0;
        app.dun_state = 3;
        static constexpr std::array<uint8_t, 5> kEchoOff{'A', 'T', 'E', '0', '\r'};
        try {
          app.ModemPort.Write(kEchoOff.data(), kEchoOff.size());
        } catch (const CSerialException&) {
        }
      } else {
        app.dun_state = 10;
      }
      break;
    case Opcode::SPP_INCOMING_DATA: {
      const auto data = p.SppData();
      if (app.ModemPort.IsOpen() && !data.empty()) {
        try {
          app.ModemPort.Write(data.data(), data.size());
        } catch (const CSerialException&) {
        }
      }
      break;
    }
    case Opcode::SPP_RELEASE_LINK:
    case Opcode::SPP_LINK_RELEASED:
    case Opcode::SPP_SEND_DATA:
      if (!p.P(0)) break;
      if (*p.P(0) != 0) {
        SendPending(app);
      } else {
        Acknowledged(app);
      }
      break;
    default: break;
  }
}

}  // namespace

void RunDialUpBridge(PanelApp& app) {
  if (app.dun_state == 4) ForwardModemOutput(app);
  if ((app.dun_state == 1 || app.dun_state == 4) && app.ReceivedPacket.complete) OnPacket(app);
  if (app.dun_state == 2 || app.dun_state == 3) {
    // The modem's answer to "ATE0": the bridge runs from here on.
    if (const std::size_t waiting = ModemBytesThatFit(app)) {
      app.dun_state = 4;
      std::array<uint8_t, PanelApp::kModemBufferSize> discard{};
      try {
        app.ModemPort.Read(discard.data(), std::min(waiting, discard.size()));
      } catch (const CSerialException&) {
      }
    }
  }
}

void DialUpBridgeOnPoll(PanelApp& app) {
  if (app.dun_state == 10) {
    app.dun_state = 0;
    app.dialogs().ShowMessage(
        "Not able to open Modem Port. Please choose correct Comport and try again.", "",
        platform::MessageIcon::kError);
    SendReleaseLink(app, 2);
    app.ports_changed = true;
    app.port_open[2] = false;
    return;
  }
  if (!app.ModemPort.IsOpen()) return;
  if (app.modem_count > 0 || ModemBytesThatFit(app) > 0) RunDialUpBridge(app);
}

void CloseBridge(PanelApp& app) {
  app.ModemPort.Close();
  app.dun_state = 0;
}

}  // namespace tarvo::smart
