#pragma once
// Audio gateway: a remote phone on the control panel's headset service. It answers the headset's
// gain commands and keypad command with OK and every other line with ERROR; the keypad command
// (the headset's button) opens the audio link, or closes it when it is open. It rings the headset
// ("RING", in a packet of its own) when told to, or once after the headset's first gain report,
// and sends gain indications ("+VGS:", "+VGM=") when told to. Parameters:
//   "ring_on_connect"  ring once, right after answering the first AT+VGM (false)
//   "speaker", "mic"   its idea of the headset's gains, 0 to 15 (8 and 1)
// Commands: "ring", "gain speaker|mic N".

#include <cstdint>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "sim/remotes/at_lines.h"
#include "sim/remotes/remote_behaviour.h"

namespace tarvo::sim {

struct AudioGatewayOptions {
  bool ring_on_connect = false;
  uint8_t speaker = 8;
  uint8_t mic = 1;
};

class AudioGatewayBehaviour final : public RemoteBehaviour {
 public:
  explicit AudioGatewayBehaviour(AudioGatewayOptions options) : options_(options) {}
  uint8_t OnData(RemoteLink& link, std::span<const uint8_t> bytes) override;
  void OnAudio(RemoteLink& link, bool open) override;
  std::string OnCommand(RemoteLink& link, const std::vector<std::string>& words) override;
  std::string Describe() const override;

 private:
  void Answer(RemoteLink& link, const std::string& line);
  void Ring(RemoteLink& link);

  AudioGatewayOptions options_;
  AtLines lines_;
  unsigned rings_ = 0;
  unsigned keypad_ = 0;
  unsigned errors_ = 0;
  bool rang_on_connect_ = false;
  bool audio_ = false;
};

std::unique_ptr<RemoteBehaviour> MakeAudioGatewayBehaviour(const nlohmann::json& config);

}  // namespace tarvo::sim
