#include "sim/remotes/audio_gateway_behaviour.h"

#include <fmt/format.h>

#include "sim/remotes/behaviour_params.h"

namespace tarvo::sim {
namespace {

constexpr std::string_view kOk = "\r\nOK\r\n";
constexpr std::string_view kError = "\r\nERROR\r\n";
constexpr std::string_view kRing = "\r\nRING\r\n";

}  // namespace

uint8_t AudioGatewayBehaviour::OnData(RemoteLink& link, std::span<const uint8_t> bytes) {
  for (const std::string& line : lines_.Add(bytes)) Answer(link, line);
  return 0;
}

void AudioGatewayBehaviour::Answer(RemoteLink& link, const std::string& line) {
  if (const auto speaker = AfterPrefix(line, "AT+VGS=")) {
    if (const auto gain = ParseGain(*speaker)) {
      options_.speaker = *gain;
      link.SendToHost(AsBytes(kOk));
      return;
    }
  } else if (const auto mic = AfterPrefix(line, "AT+VGM=")) {
    if (const auto gain = ParseGain(*mic)) {
      options_.mic = *gain;
      link.SendToHost(AsBytes(kOk));
      if (options_.ring_on_connect && !rang_on_connect_) {
        rang_on_connect_ = true;
        Ring(link);
      }
      return;
    }
  } else if (AfterPrefix(line, "AT+CKPD=")) {
    ++keypad_;
    link.SendToHost(AsBytes(kOk));
    if (audio_) {
      link.CloseAudio();
    } else {
      link.OpenAudio();
    }
    return;
  }
  ++errors_;
  link.SendToHost(AsBytes(kError));
}

void AudioGatewayBehaviour::Ring(RemoteLink& link) {
  ++rings_;
  link.SendToHost(AsBytes(kRing));
}

void AudioGatewayBehaviour::OnAudio(RemoteLink& link, bool open) {
  (void)link;
  audio_ = open;
}

std::string AudioGatewayBehaviour::OnCommand(RemoteLink& link,
                                             const std::vector<std::string>& words) {
  if (words.size() == 1 && words[0] == "ring") {
    Ring(link);
    return "";
  }
  if (const auto gain = ParseGainCommand(words)) {
    (gain->speaker ? options_.speaker : options_.mic) = gain->value;
    link.SendToHost(AsBytes(std::string("\r\n") + (gain->speaker ? "+VGS:" : "+VGM=") +
                            TwoDigits(gain->value) + "\r\n"));
    return "";
  }
  return "an audio gateway takes: ring | gain speaker|mic 0..15";
}

std::string AudioGatewayBehaviour::Describe() const {
  return fmt::format(
      "audio gateway, {} rings, {} keypad, {} ERROR sent, speaker {} mic {}, audio {}", rings_,
      keypad_, errors_, options_.speaker, options_.mic, audio_ ? "on" : "off");
}

std::unique_ptr<RemoteBehaviour> MakeAudioGatewayBehaviour(const nlohmann::json& config) {
  const BehaviourParams params(config, {"ring_on_connect", "speaker", "mic"});
  AudioGatewayOptions options;
  options.ring_on_connect = params.Bool("ring_on_connect").value_or(false);
  options.speaker = static_cast<uint8_t>(params.Unsigned("speaker", 0, 15).value_or(8));
  options.mic = static_cast<uint8_t>(params.Unsigned("mic", 0, 15).value_or(1));
  return std::make_unique<AudioGatewayBehaviour>(options);
}

}  // namespace tarvo::sim
