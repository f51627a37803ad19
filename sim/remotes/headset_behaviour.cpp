#include "sim/remotes/headset_behaviour.h"

#include <fmt/format.h>

#include "sim/remotes/behaviour_params.h"

namespace tarvo::sim {

void HeadsetBehaviour::OnOpened(RemoteLink& link) {
  if (!options_.report_gains) return;
  link.SendToHost(AsBytes("AT+VGS=" + TwoDigits(options_.speaker) + "\r"));
  link.SendToHost(AsBytes("AT+VGM=" + TwoDigits(options_.mic) + "\r"));
}

uint8_t HeadsetBehaviour::OnData(RemoteLink& link, std::span<const uint8_t> bytes) {
  for (const std::string& line : lines_.Add(bytes)) {
    if (AfterPrefix(line, "RING") && line.size() == 4) {
      ++rings_;
      if (options_.answer) link.After(options_.answer_delay, [this, &link] { PressButton(link); });
    } else if (AfterPrefix(line, "OK") && line.size() == 2) {
      ++oks_;
    } else if (AfterPrefix(line, "ERROR")) {
      ++errors_;
    } else if (auto speaker = AfterPrefix(line, "+VGS")) {
      if (auto gain = ParseGain(speaker->substr(std::min<std::size_t>(1, speaker->size())))) {
        options_.speaker = *gain;
      }
    } else if (auto mic = AfterPrefix(line, "+VGM")) {
      if (auto gain = ParseGain(mic->substr(std::min<std::size_t>(1, mic->size())))) {
        options_.mic = *gain;
      }
    }
  }
  return 0;
}

void HeadsetBehaviour::OnAudio(RemoteLink& link, bool open) {
  (void)link;
  audio_ = open;
}

void HeadsetBehaviour::PressButton(RemoteLink& link) {
  ++presses_;
  link.SendToHost(AsBytes("AT+CKPD=200\r"));
}

std::string HeadsetBehaviour::OnCommand(RemoteLink& link, const std::vector<std::string>& words) {
  if (words.size() == 1 && words[0] == "button") {
    PressButton(link);
    return "";
  }
  if (const auto gain = ParseGainCommand(words)) {
    (gain->speaker ? options_.speaker : options_.mic) = gain->value;
    link.SendToHost(
        AsBytes((gain->speaker ? "AT+VGS=" : "AT+VGM=") + TwoDigits(gain->value) + "\r"));
    return "";
  }
  return "a headset takes: button | gain speaker|mic 0..15";
}

std::string HeadsetBehaviour::Describe() const {
  return fmt::format("headset, {} rings, {} presses, {} OK, {} ERROR, speaker {} mic {}, audio {}",
                     rings_, presses_, oks_, errors_, options_.speaker, options_.mic,
                     audio_ ? "on" : "off");
}

std::unique_ptr<RemoteBehaviour> MakeHeadsetBehaviour(const nlohmann::json& config) {
  const BehaviourParams params(config, {"answer", "answer_ms", "speaker", "mic", "report_gains"});
  HeadsetOptions options;
  options.answer = params.Bool("answer").value_or(true);
  options.answer_delay =
      platform::Millis{static_cast<int64_t>(params.Unsigned("answer_ms", 0, 600000).value_or(100))};
  options.speaker = static_cast<uint8_t>(params.Unsigned("speaker", 0, 15).value_or(8));
  options.mic = static_cast<uint8_t>(params.Unsigned("mic", 0, 15).value_or(1));
  options.report_gains = params.Bool("report_gains").value_or(false);
  return std::make_unique<HeadsetBehaviour>(options);
}

}  // namespace tarvo::sim
