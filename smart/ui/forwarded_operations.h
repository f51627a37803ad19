#pragma once
// The dialog's operations that other parts of the panel carry out: patch files, SPP file transfers
// and the voice gateway and headset groups. The controller forwards the buttons to whichever is
// installed; without one, the button reports that the operation is not available.

#include <cstdint>
#include <string>

namespace tarvo::smart {

class PatchOperations {
 public:
  virtual ~PatchOperations() = default;
  /// "Select Patch": choose and load a file; the loaded path ("" when none).
  virtual std::string SelectPatch() = 0;
  /// Loads `path` without a dialog (configuration loading); false when it could not be loaded.
  virtual bool LoadPatch(const std::string& path) = 0;
  /// "Patch Now".
  virtual void PatchNow() = 0;
};

class TransferOperations {
 public:
  virtual ~TransferOperations() = default;
  virtual void SendFile() = 0;  // "Send" (File)
  virtual void SaveFile() = 0;  // "Save" (File)
};

enum class AudioButton : uint8_t {
  kStartPairing,
  kYes,
  kNo,
  kAudioTransfer,
  kGatewayMicUp,
  kGatewayMicDown,
  kGatewaySpeakUp,
  kGatewaySpeakDown,
  kHookOnOff,
  kHeadsetMicUp,
  kHeadsetMicDown,
  kHeadsetSpeakUp,
  kHeadsetSpeakDown,
};

class AudioOperations {
 public:
  virtual ~AudioOperations() = default;
  /// A button of the voice gateway or headset group. `device` is the device combo's line (-1
  /// none) and `use_stored_device` the box of that name, as the dialog reads them.
  virtual void Press(AudioButton button, int device, bool use_stored_device) = 0;
  /// The audio gateway rings the headset (every second while its state says so).
  virtual void Ring() = 0;
};

}  // namespace tarvo::smart
