#include "smart/module/audio_actions.h"

#include "smart/module/at_senders.h"
#include "smart/module/audio_levels.h"
#include "smart/module/command_builders.h"
#include "smart/module/panel_app.h"

namespace tarvo::smart {

namespace {

constexpr std::size_t kGatewayRecord = 2;
constexpr std::size_t kHeadsetRecord = 3;
constexpr uint16_t kInterlacedScanFirmware = 500;

// The dialog sends without checking the port; its error is shown as a status line.
template <typename Action>
void Guarded(PanelApp& app, Action action) {
  try {
    action();
  } catch (const CSerialException& error) {
    app.AddStatus(error.what());
  }
}

uint8_t& LevelOf(PanelApp& app, AudioLevel level) {
  return level == AudioLevel::kMicrophone ? app.mic_gain : app.speaker_volume;
}

// Steps the level within 0 to 15 and writes its status line.
uint8_t StepLevel(PanelApp& app, AudioLevel level, int step) {
  uint8_t& value = LevelOf(app, level);
  value = ClampAudioLevel(value + step);
  app.AddStatus(LevelLine(
      level == AudioLevel::kMicrophone ? "TX: Set Mute to " : "TX: Set Volume to ", value));
  return value;
}

}  // namespace

void StartPairing(PanelApp& app, std::optional<std::size_t> selected) {
  if (!selected || *selected >= app.inquiry.device_count) {
    app.dialogs().ShowMessage("Please select a device from the Inquiry list", "",
                              platform::MessageIcon::kNone);
    return;
  }
  app.use_stored_device = false;
  app.links[kGatewayRecord].address = app.inquiry[*selected].address;
  Guarded(app, [&app] {
    SendSdapConnect(app, kGatewayRecord);
    app.ag_state = 1;
  });
}

void VoiceGatewayYes(PanelApp& app, std::optional<std::size_t> selected) {
  if (!app.use_stored_device) return StartPairing(app, selected);
  Guarded(app, [&app] {
    SendEstablishLink(app, kAudioGatewayPort, kGatewayRecord);
    app.ag_state = 10;
  });
}

void VoiceGatewayNo(PanelApp& app) {
  Guarded(app, [&app] {
    if (app.ag_state != 0 && app.sco_active) {
      app.ag_state = 32;
      SendReleaseScoLink(app);
    } else {
      if (app.ag_state != 0) app.ag_state = 33;
      SendReleaseLink(app, kAudioGatewayPort);
    }
  });
}

void AudioTransfer(PanelApp& app) {
  Guarded(app, [&app] {
    if (app.sco_active) {
      SendReleaseScoLink(app);
    } else {
      SendEstablishScoLink(app, kGatewayRecord);
    }
  });
}

void ChangeGatewayLevel(PanelApp& app, AudioLevel level, int step) {
  const auto digits = LevelDigits(StepLevel(app, level, step));
  Guarded(app, [&] {
    if (level == AudioLevel::kMicrophone) {
      SendMicIndication(app, kAudioGatewayPort, digits);
    } else {
      SendSpeakerIndication(app, kAudioGatewayPort, digits);
    }
  });
}

void ChangeHeadsetLevel(PanelApp& app, AudioLevel level, int step) {
  StepLevel(app, level, step);
  Guarded(app, [&] {
    if (level == AudioLevel::kMicrophone) {
      SendMicGain(app, kHeadsetPort);
      SendMuteMic(app);
    } else {
      SendSpeakerGain(app, kHeadsetPort);
      SendSetVolume(app);
    }
  });
}

void HookOnOff(PanelApp& app) {
  if (app.hs_state != 0) {
    if (app.hs_state == 21) {
      app.hs_state = 22;
      app.ports_changed = true;
    }
    // A press is a new send: the resends of an earlier one do not count against it.
    app.hs_retries = 0;
    Guarded(app, [&app] { SendKeypad(app, kHeadsetPort, kHeadsetButton); });
    return;
  }
  if (app.links[kHeadsetRecord].remote_port == 0) {
    app.dialogs().ShowMessage(
        "No Device paired. Pls first connect from Mobile Phone to this service. The information "
        "will be stored automatically.",
        "", platform::MessageIcon::kNone);
    return;
  }
  Guarded(app, [&app] {
    SendSdapConnect(app, kHeadsetRecord);
    app.hs_retries = 0;
    app.hs_state = 1;
  });
}

void SetPairingMode(PanelApp& app, bool on) {
  app.awaiting_gateway = on;
  const uint8_t both = app.firmware_version < kInterlacedScanFirmware ? 0x81 : 0x01;
  Guarded(app, [&app, both] { app.SetScanMode(both, both); });
}

}  // namespace tarvo::smart
