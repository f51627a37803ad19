#pragma once
// The voice gateway and headset buttons as the controller forwards them, carried out by the audio
// machines' own operations on PanelApp. Ringing the headset again needs nothing here: the audio
// machines do it on every poll.

#include "smart/ui/forwarded_operations.h"

namespace tarvo::smart {

class PanelApp;

class PanelAudioOperations final : public AudioOperations {
 public:
  explicit PanelAudioOperations(PanelApp& app) : app_(app) {}
  void Press(AudioButton button, int device, bool use_stored_device) override;
  void Ring() override {}

 private:
  PanelApp& app_;
};

}  // namespace tarvo::smart
