#include "sim/remotes/source_behaviour.h"

#include <algorithm>

#include <fmt/format.h>

#include "sim/remotes/behaviour_params.h"
#include "sim/remotes/behaviour_registry.h"
#include "sim/remotes/payload_source.h"

namespace tarvo::sim {

void SourceBehaviour::OnOpened(RemoteLink& link) {
  const uint64_t run = ++run_;
  link.After(options_.start, [this, &link, run] { SendNext(link, run); });
}

uint8_t SourceBehaviour::OnData(RemoteLink& link, std::span<const uint8_t> bytes) {
  (void)link;
  (void)bytes;
  return 0;
}

platform::Millis SourceBehaviour::PauseAfter(std::size_t n) const {
  if (options_.rate_bps == 0) return options_.interval;
  // Rounded up, so the average never exceeds the rate.
  const uint64_t line_ms = (uint64_t{n} * 10 * 1000 + options_.rate_bps - 1) / options_.rate_bps;
  return std::max(options_.interval, platform::Millis{static_cast<int64_t>(line_ms)});
}

void SourceBehaviour::SendNext(RemoteLink& link, uint64_t run) {
  if (run != run_) return;
  const std::size_t n = std::min(options_.chunk, options_.data.size() - sent_);
  if (n > 0) {
    link.SendToHost(std::span<const uint8_t>(options_.data.data() + sent_, n));
    sent_ += n;
  }
  if (sent_ < options_.data.size()) {
    link.After(PauseAfter(n), [this, &link, run] { SendNext(link, run); });
  } else if (options_.release) {
    link.After(PauseAfter(n), [&link] { link.Release(); });
  }
}

std::string SourceBehaviour::OnCommand(RemoteLink& link, const std::vector<std::string>& words) {
  std::string error;
  auto data = PayloadFromCommand(words, &error);
  if (!data) return error;
  options_.data = std::move(*data);
  sent_ = 0;
  const uint64_t run = ++run_;
  link.After(platform::Millis{0}, [this, &link, run] { SendNext(link, run); });
  return "";
}

std::string SourceBehaviour::Describe() const {
  return fmt::format("source, {} of {} bytes sent", sent_, options_.data.size());
}

std::unique_ptr<RemoteBehaviour> MakeSourceBehaviour(const nlohmann::json& config) {
  const BehaviourParams params(config, {"file", "text", "pattern", "chunk", "interval_ms",
                                        "start_ms", "release", "rate_bps"});
  SourceOptions options;
  options.data = ReadPayloadSource(params, "file", /*required=*/true);
  options.chunk = static_cast<std::size_t>(params.Unsigned("chunk", 1, 65536).value_or(330));
  options.interval =
      platform::Millis{static_cast<int64_t>(params.Unsigned("interval_ms", 0, 600000).value_or(5))};
  options.start =
      platform::Millis{static_cast<int64_t>(params.Unsigned("start_ms", 0, 600000).value_or(0))};
  options.release = params.Bool("release").value_or(false);
  options.rate_bps = static_cast<uint32_t>(params.Unsigned("rate_bps", 0, 10000000).value_or(0));
  return std::make_unique<SourceBehaviour>(std::move(options));
}

}  // namespace tarvo::sim
