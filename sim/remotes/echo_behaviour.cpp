#include "sim/remotes/echo_behaviour.h"

#include <vector>

#include <fmt/format.h>

#include "sim/remotes/behaviour_params.h"

namespace tarvo::sim {

uint8_t EchoBehaviour::OnData(RemoteLink& link, std::span<const uint8_t> bytes) {
  echoed_ += bytes.size();
  if (delay_.count() == 0) {
    link.SendToHost(bytes);
  } else {
    link.After(delay_, [&link, copy = std::vector<uint8_t>(bytes.begin(), bytes.end())] {
      link.SendToHost(copy);
    });
  }
  return 0;
}

std::string EchoBehaviour::Describe() const {
  return fmt::format("echo, {} bytes echoed", echoed_);
}

std::unique_ptr<RemoteBehaviour> MakeEchoBehaviour(const nlohmann::json& config) {
  const BehaviourParams params(config, {"delay_ms"});
  const auto delay = params.Unsigned("delay_ms", 0, 600000).value_or(0);
  return std::make_unique<EchoBehaviour>(platform::Millis{static_cast<int64_t>(delay)});
}

}  // namespace tarvo::sim
