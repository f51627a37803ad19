#pragma once
// Reads a behaviour's parameters from its JSON object, refusing unknown keys and values of the
// wrong kind with a BehaviourParamError that names the key.

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace tarvo::sim {

class BehaviourParams {
 public:
  /// `allowed` lists the keys besides "type".
  BehaviourParams(const nlohmann::json& config, std::initializer_list<const char*> allowed);

  std::optional<std::string> String(const char* key) const;
  std::optional<uint64_t> Unsigned(const char* key, uint64_t min, uint64_t max) const;
  std::optional<bool> Bool(const char* key) const;

 private:
  const nlohmann::json& config_;
};

}  // namespace tarvo::sim
