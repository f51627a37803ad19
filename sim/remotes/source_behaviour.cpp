#include "sim/remotes/source_behaviour.h"

#include <algorithm>
#include <fstream>
#include <iterator>

#include <fmt/format.h>

#include "sim/remotes/behaviour_params.h"
#include "sim/remotes/behaviour_registry.h"

namespace tarvo::sim {

void SourceBehaviour::OnOpened(RemoteLink& link) {
  link.After(options_.start, [this, &link] { SendNext(link); });
}

uint8_t SourceBehaviour::OnData(RemoteLink& link, std::span<const uint8_t> bytes) {
  (void)link;
  (void)bytes;
  return 0;
}

void SourceBehaviour::SendNext(RemoteLink& link) {
  const std::size_t n = std::min(options_.chunk, options_.data.size() - sent_);
  if (n > 0) {
    link.SendToHost(std::span<const uint8_t>(options_.data.data() + sent_, n));
    sent_ += n;
  }
  if (sent_ < options_.data.size()) {
    link.After(options_.interval, [this, &link] { SendNext(link); });
  } else if (options_.release) {
    link.After(options_.interval, [&link] { link.Release(); });
  }
}

std::string SourceBehaviour::Describe() const {
  return fmt::format("source, {} of {} bytes sent", sent_, options_.data.size());
}

std::unique_ptr<RemoteBehaviour> MakeSourceBehaviour(const nlohmann::json& config) {
  const BehaviourParams params(
      config, {"file", "text", "pattern", "chunk", "interval_ms", "start_ms", "release"});
  SourceOptions options;
  const auto file = params.String("file");
  const auto text = params.String("text");
  const auto pattern = params.Unsigned("pattern", 0, 1u << 30);
  if (int{file.has_value()} + int{text.has_value()} + int{pattern.has_value()} != 1) {
    throw BehaviourParamError("", "expected exactly one of \"file\", \"text\" and \"pattern\"");
  }
  if (file) {
    std::ifstream in(*file, std::ios::binary);
    if (!in) throw BehaviourParamError("file", "cannot read " + *file);
    options.data.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  } else if (text) {
    options.data.assign(text->begin(), text->end());
  } else {
    options.data.resize(*pattern);
    for (std::size_t i = 0; i < options.data.size(); ++i) options.data[i] = static_cast<uint8_t>(i);
  }
  options.chunk = static_cast<std::size_t>(params.Unsigned("chunk", 1, 65536).value_or(330));
  options.interval =
      platform::Millis{static_cast<int64_t>(params.Unsigned("interval_ms", 0, 600000).value_or(5))};
  options.start =
      platform::Millis{static_cast<int64_t>(params.Unsigned("start_ms", 0, 600000).value_or(0))};
  options.release = params.Bool("release").value_or(false);
  return std::make_unique<SourceBehaviour>(std::move(options));
}

}  // namespace tarvo::sim
