#include "smart/ui/panel_audio_operations.h"

#include <cstddef>
#include <optional>

#include "smart/module/audio_actions.h"
#include "smart/module/panel_app.h"

namespace tarvo::smart {

void PanelAudioOperations::Press(AudioButton button, int device, bool use_stored_device) {
  app_.use_stored_device = use_stored_device;
  const std::optional<std::size_t> selected =
      device < 0 ? std::nullopt : std::optional<std::size_t>(static_cast<std::size_t>(device));
  switch (button) {
    case AudioButton::kStartPairing: StartPairing(app_, selected); break;
    case AudioButton::kYes: VoiceGatewayYes(app_, selected); break;
    case AudioButton::kNo: VoiceGatewayNo(app_); break;
    case AudioButton::kAudioTransfer: AudioTransfer(app_); break;
    case AudioButton::kGatewayMicUp: ChangeGatewayLevel(app_, AudioLevel::kMicrophone, 1); break;
    case AudioButton::kGatewayMicDown: ChangeGatewayLevel(app_, AudioLevel::kMicrophone, -1); break;
    case AudioButton::kGatewaySpeakUp: ChangeGatewayLevel(app_, AudioLevel::kSpeaker, 1); break;
    case AudioButton::kGatewaySpeakDown: ChangeGatewayLevel(app_, AudioLevel::kSpeaker, -1); break;
    case AudioButton::kHookOnOff: HookOnOff(app_); break;
    case AudioButton::kHeadsetMicUp: ChangeHeadsetLevel(app_, AudioLevel::kMicrophone, 1); break;
    case AudioButton::kHeadsetMicDown: ChangeHeadsetLevel(app_, AudioLevel::kMicrophone, -1); break;
    case AudioButton::kHeadsetSpeakUp: ChangeHeadsetLevel(app_, AudioLevel::kSpeaker, 1); break;
    case AudioButton::kHeadsetSpeakDown: ChangeHeadsetLevel(app_, AudioLevel::kSpeaker, -1); break;
  }
}

}  // namespace tarvo::smart
