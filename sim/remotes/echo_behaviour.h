#pragma once
// Echo: a remote serial port that sends back every byte it gets, optionally after a delay.
// Parameters: "delay_ms" (0).

#include <memory>

#include <nlohmann/json.hpp>

#include "sim/remotes/remote_behaviour.h"

namespace tarvo::sim {

class EchoBehaviour final : public RemoteBehaviour {
 public:
  explicit EchoBehaviour(platform::Millis delay) : delay_(delay) {}
  uint8_t OnData(RemoteLink& link, std::span<const uint8_t> bytes) override;
  std::string Describe() const override;

 private:
  platform::Millis delay_;
  uint64_t echoed_ = 0;
};

std::unique_ptr<RemoteBehaviour> MakeEchoBehaviour(const nlohmann::json& config);

}  // namespace tarvo::sim
