#pragma once
// The dialog's "Voice Gateway" and "Headset" groups as core operations. The dialog reads its
// controls into PanelApp first (the "use stored device" box into `use_stored_device`), calls one
// of these and then shows what they left there. Messages go through the PanelApp's UserDialogs.
// A port failure while sending becomes a status line; a machine that could not send its first
// request is not started.

#include <cstddef>
#include <cstdint>
#include <optional>

namespace tarvo::smart {

class PanelApp;

enum class AudioLevel : uint8_t { kMicrophone, kSpeaker };

/// "Start Pairing": `selected` is the device combo's selection, an index into the inquiry list
/// (nullopt: nothing selected).
void StartPairing(PanelApp& app, std::optional<std::size_t> selected);
/// "YES": calls the stored headset when "use stored device" is ticked, else "Start Pairing".
void VoiceGatewayYes(PanelApp& app, std::optional<std::size_t> selected);
/// "NO": hangs up (audio link first, then the link).
void VoiceGatewayNo(PanelApp& app);
/// "Audio transfer": opens or closes the audio link to the stored headset.
void AudioTransfer(PanelApp& app);
/// "Mic +", "Mic -", "Speak +", "Speak -" of the Voice Gateway group (`step` +1 or -1): the new
/// level goes to the headset as the gateway's gain report.
void ChangeGatewayLevel(PanelApp& app, AudioLevel level, int step);
/// The same buttons of the Headset group: the new level goes to the gateway as an AT gain command
/// and to the module's own audio.
void ChangeHeadsetLevel(PanelApp& app, AudioLevel level, int step);
/// "Hook on/off": the headset's button, or a connection to the stored gateway.
void HookOnOff(PanelApp& app);
/// "Pairing Mode" changed to `on`: the next ACL link stores its device as the headset's gateway.
void SetPairingMode(PanelApp& app, bool on);

}  // namespace tarvo::smart
