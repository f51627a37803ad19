#pragma once
// Headset: a remote headset on the control panel's audio gateway service. It answers RING with the
// keypad command (its button), takes OK, ERROR and the gateway's gain indications, sends its own
// gain commands, and presses its button when told to. Parameters:
//   "answer"        answer RING with "AT+CKPD=200" (true)
//   "answer_ms"     how long after RING (100)
//   "speaker", "mic"  its gains, 0 to 15 (8 and 1)
//   "report_gains"  send "AT+VGS=" and "AT+VGM=" with its gains once the link is open (false)
// Commands: "button" (AT+CKPD=200), "gain speaker|mic N" (AT+VGS= / AT+VGM=).
// Each AT command goes in its own packet, as a headset sends them one at a time.

#include <cstdint>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "sim/remotes/at_lines.h"
#include "sim/remotes/remote_behaviour.h"

namespace tarvo::sim {

struct HeadsetOptions {
  bool answer = true;
  platform::Millis answer_delay{100};
  uint8_t speaker = 8;
  uint8_t mic = 1;
  bool report_gains = false;
};

class HeadsetBehaviour final : public RemoteBehaviour {
 public:
  explicit HeadsetBehaviour(HeadsetOptions options) : options_(options) {}
  void OnOpened(RemoteLink& link) override;
  uint8_t OnData(RemoteLink& link, std::span<const uint8_t> bytes) override;
  void OnAudio(RemoteLink& link, bool open) override;
  std::string OnCommand(RemoteLink& link, const std::vector<std::string>& words) override;
  std::string Describe() const override;

 private:
  void PressButton(RemoteLink& link);

  HeadsetOptions options_;
  AtLines lines_;
  unsigned rings_ = 0;
  unsigned oks_ = 0;
  unsigned errors_ = 0;
  unsigned presses_ = 0;
  bool audio_ = false;
};

std::unique_ptr<RemoteBehaviour> MakeHeadsetBehaviour(const nlohmann::json& config);

}  // namespace tarvo::sim
