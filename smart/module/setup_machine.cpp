#include "smart/module/setup_machine.h"

#include <span>
#include <string>

#include "proto/bd_address.h"
#include "proto/opcodes.h"
#include "smart/module/command_builders.h"
#include "smart/module/data_senders.h"
#include "smart/module/firmware_waits.h"
#include "smart/module/panel_app.h"
#include "smart/module/trigger_groups.h"

namespace tarvo::smart {

namespace {

constexpr proto::BdAddress kNoAddress{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};

void Go(PanelApp& app, uint8_t state) {
  app.CurrentOperation = state;
}

// The module restarts before the clock and address changes; older and newer firmware need time.
void RestartWait(PanelApp& app) {
  if (FirmwareNeedsWaits(app.firmware_version)) app.writer.Pause(kRestartWait);
}

void SendDefaultAudio(PanelApp& app) {
  app.default_audio_config = 0x0200;
  SendSetDefaultAudioConfig(app);
}

void SendNvsBlock(PanelApp& app, unsigned count) {
  const unsigned at = app.NvsRestorePosition;
  SendNvsWrite(app, static_cast<uint16_t>(at), std::span(app.NvsImage).subspan(at, count));
  app.NvsRestorePosition = static_cast<uint16_t>(at + count);
}

void NextNvsStep(PanelApp& app) {
  const int left = static_cast<int>(kNvsRestoreEnd) - app.NvsRestorePosition;
  if (left <= 0) {
    SendChangeLocalBdAddress(app, app.local_address);
  } else {
    SendNvsBlock(app,
                 left >= static_cast<int>(kNvsBlock) ? kNvsBlock : static_cast<unsigned>(left));
  }
}

void EnableService(PanelApp& app, uint8_t state, uint8_t record) {
  Go(app, state);
  SendEnableSdpRecord(app, record, app.service_enabled[record]);
}

// Rows that fire in every state.
bool AnyStateRow(PanelApp& app, Trigger trigger) {
  const ReceivedPacket& p = app.ReceivedPacket;
  if (trigger == Trigger::kEnterBluetoothMode && !p.IsIndication()) {
    if (app.has_eeprom) {
      Go(app, 40);
      SendReadLocalName(app);
    } else {
      Go(app, 13);
      SendStoreSdpRecord(app, 2);
    }
    return true;
  }
  if (trigger == Trigger::kWriteRomPatch && p.IsConfirm() && p.P(0) == 1) {
    // A module that still asks after the CheckSum packet did not take the patch; stop there, as
    // after an error status, rather than send a buffer this patch never filled.
    if (app.PatchPacketIndex + 1 >= app.PatchPackets.size()) {
      app.AddStatus(std::string(kPatchPastLastPacket));
      return true;
    }
    ++app.PatchPacketIndex;
    SendWriteRomPatch(app, app.PatchPacketIndex);
    return true;
  }
  return false;
}

void StateRow(PanelApp& app, Trigger t) {
  const ReceivedPacket& p = app.ReceivedPacket;
  const bool indication = p.IsIndication();
  switch (app.CurrentOperation) {
    case 1:
      if (t == Trigger::kRestoreFactorySettings) {
        Go(app, 2);
        SendDeleteSdpRecords(app);
      }
      break;
    case 2:
      if (t == Trigger::kDeleteSdpRecords) {
        Go(app, 3);
        SendDefaultAudio(app);
      }
      break;
    case 3:
      if (t == Trigger::kSetDefaultAudioConfig) {
        Go(app, 4);
        SendWriteOperationMode(app, 0);
      } else if (t == Trigger::kChangeNvsUartSpeed || t == Trigger::kChangeUartSettings) {
        Go(app, 5);
        SendReset(app);
      }
      break;
    case 4:
      if (t == Trigger::kWriteOperationMode) {
        Go(app, 5);
        SendSetEventFilter(app, 0);
      }
      break;
    case 5:
      if (t == Trigger::kSetEventFilter) {
        Go(app, 6);
        SendForceMasterRole(app, app.force_master);
      }
      break;
    case 6:
      if (t == Trigger::kForceMasterRole) {
        Go(app, 7);
        SendChangeNvsUartSpeed(app);
      }
      break;
    case 7:
      if (t == Trigger::kChangeNvsUartSpeed) {
        Go(app, 10);
        if (!app.has_eeprom && app.PatchLoaded()) {
          SendChangeLocalBdAddress(app, kNoAddress);
        } else {
          SendReset(app);
        }
      }
      break;
    case 10:
      if (t == Trigger::kWait) {
        SendReset(app);
      } else if (t == Trigger::kVeldaReady) {
        if (app.has_eeprom || app.firmware_version >= 500) {
          Go(app, 12);
          SendStoreSdpRecord(app, 1);
        } else {
          Go(app, 11);
          app.NvsRestorePosition = kNvsRestoreStart;
          SendNvsBlock(app, kNvsBlock);
        }
      } else if (t == Trigger::kEnterBluetoothMode && indication) {
        Go(app, 152);
        RestartWait(app);
        SendChangeLocalBdAddress(app, app.local_address);
      }
      break;
    case 11:
      if (t == Trigger::kWriteNvs && p.IsConfirm()) {
        NextNvsStep(app);
      } else if (t == Trigger::kWait) {
        Go(app, app.has_eeprom ? 12 : 13);
        SendStoreSdpRecord(app, app.has_eeprom ? 1 : 2);
      }
      break;
    case 12:
    case 13:
    case 14:
      if (t == Trigger::kStoreSdpRecord) {
        const uint8_t state = app.CurrentOperation;
        Go(app, state == 14 ? 22 : static_cast<uint8_t>(state + 1));
        SendStoreSdpRecord(app, state - 10);
      }
      break;
    case 22:
      if (t == Trigger::kStoreSdpRecord) {
        if (app.has_eeprom) {
          Go(app, 23);
          SendReset(app);
        } else {
          EnableService(app, 24, 0);
        }
      }
      break;
    case 23:
      if (t == Trigger::kVeldaReady) EnableService(app, 24, 0);
      break;
    case 24:
    case 25:
    case 26:
      if (t == Trigger::kEnableSdpRecord) {
        const uint8_t state = app.CurrentOperation;
        EnableService(app, state == 26 ? 33 : static_cast<uint8_t>(state + 1),
                      static_cast<uint8_t>(state - 23));
      }
      break;
    case 33:
      if (t == Trigger::kEnableSdpRecord) {
        Go(app, 40);
        SendReadLocalName(app);
      }
      break;
    case 40:
      if (t == Trigger::kReadLocalName && p.P(0)) {
        if (*p.P(0) == 0) {
          Go(app, 41);
          SendReadLocalBda(app);
        } else {
          Go(app, 0);
          app.AddStatus("**** Read Local Name failed, check hardware and UART configuration ****");
        }
      }
      break;
    case 41:
      if (t == Trigger::kReadLocalBda) {
        Go(app, 42);
        SendGetFixedPin(app);
      }
      break;
    case 42:
      if (t == Trigger::kGetFixedPin) Go(app, 43);
      break;
    case 50:
      if (t == Trigger::kEnableSdpRecord) {
        Go(app, 0);
        SendSetPortsToOpen(app);
      }
      break;
    case 150:
      if (t == Trigger::kEnterBluetoothMode && indication) {
        Go(app, 151);
        RestartWait(app);
        SendSetClockAndBaudrate(app);
      }
      break;
    case 151:
      if (t == Trigger::kSetClockAndBaudrate) {
        Go(app, 152);
        SendChangeLocalBdAddress(app, app.local_address);
      }
      break;
    case 152:
      if (t == Trigger::kWait) {
        Go(app, 153);
        SendDefaultAudio(app);
      }
      break;
    case 153:
      if (t == Trigger::kSetDefaultAudioConfig) {
        Go(app, 154);
        SendWriteOperationMode(app, 0);
      }
      break;
    case 154:
      if (t == Trigger::kWriteOperationMode) {
        Go(app, 155);
        SendSetEventFilter(app, 0);
      }
      break;
    case 155:
      if (t == Trigger::kSetEventFilter) {
        Go(app, 156);
        SendForceMasterRole(app, app.force_master);
      }
      break;
    case 156:
      if (t == Trigger::kForceMasterRole) {
        Go(app, 157);
        SendChangeNvsUartSpeed(app);
      }
      break;
    case 157:
      if (t == Trigger::kChangeNvsUartSpeed) {
        if (app.PatchLoaded()) {
          Go(app, 251);
          SendWriteRomPatch(app, app.PatchPacketIndex);
        } else {
          Go(app, 0);
          SendEnterBluetoothMode(app);
        }
      }
      break;
    case 250:
    case 251:
      if (t == Trigger::kWriteRomPatch && p.IsConfirm() && p.P(0) == 0) {
        const bool enter = app.CurrentOperation == 251;
        Go(app, 0);
        app.PatchPacketIndex = 0;
        if (enter) SendEnterBluetoothMode(app);
      }
      break;
    default: break;
  }
}

}  // namespace

void RunSetup(PanelApp& app) {
  const uint8_t opcode = app.ReceivedPacket.opcode;
  if (opcode >= proto::kOpcodeCount) return;
  const Trigger trigger = TriggerGroup(opcode);
  if (trigger == Trigger::kNone) return;
  if (AnyStateRow(app, trigger)) return;
  StateRow(app, trigger);
}

}  // namespace tarvo::smart
