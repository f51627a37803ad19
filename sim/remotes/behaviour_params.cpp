#include "sim/remotes/behaviour_params.h"

#include <algorithm>
#include <cstring>

#include "sim/remotes/behaviour_registry.h"

namespace tarvo::sim {

BehaviourParams::BehaviourParams(const nlohmann::json& config,
                                 std::initializer_list<const char*> allowed)
    : config_(config) {
  for (const auto& item : config.items()) {
    const std::string& key = item.key();
    if (key == "type") continue;
    const bool known =
        std::any_of(allowed.begin(), allowed.end(), [&](const char* name) { return key == name; });
    if (!known) throw BehaviourParamError(key, "unknown key");
  }
}

std::optional<std::string> BehaviourParams::String(const char* key) const {
  const auto found = config_.find(key);
  if (found == config_.end()) return std::nullopt;
  if (!found->is_string()) throw BehaviourParamError(key, "expected a string");
  return found->get<std::string>();
}

std::optional<uint64_t> BehaviourParams::Unsigned(const char* key, uint64_t min,
                                                  uint64_t max) const {
  const auto found = config_.find(key);
  if (found == config_.end()) return std::nullopt;
  if (!found->is_number_unsigned()) throw BehaviourParamError(key, "expected a whole number");
  const auto value = found->get<uint64_t>();
  if (value < min || value > max) {
    throw BehaviourParamError(key,
                              "expected " + std::to_string(min) + " to " + std::to_string(max));
  }
  return value;
}

std::optional<bool> BehaviourParams::Bool(const char* key) const {
  const auto found = config_.find(key);
  if (found == config_.end()) return std::nullopt;
  if (!found->is_boolean()) throw BehaviourParamError(key, "expected true or false");
  return found->get<bool>();
}

}  // namespace tarvo::sim
