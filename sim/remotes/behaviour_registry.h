#pragma once
// BehaviourRegistry: behaviour type names of the scenario file ("echo", "sink", "source") and how
// to make each from its JSON parameters. A new behaviour is a new file pair and one Add() in
// DefaultBehaviours(); neither the model nor the scenario loader changes.

#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "sim/remotes/remote_behaviour.h"

namespace tarvo::sim {

/// Thrown by a factory for bad parameters: `member` names the offending key, relative to the
/// behaviour object ("" for the object itself).
class BehaviourParamError : public std::runtime_error {
 public:
  BehaviourParamError(std::string member, const std::string& reason)
      : std::runtime_error(reason), member_(std::move(member)) {}
  const std::string& member() const { return member_; }

 private:
  std::string member_;
};

class BehaviourRegistry {
 public:
  /// Makes a behaviour from the whole behaviour object ({"type": ..., parameters ...}).
  using Factory = std::function<std::unique_ptr<RemoteBehaviour>(const nlohmann::json& params)>;

  void Add(const std::string& type, Factory factory) { factories_[type] = std::move(factory); }
  bool Has(const std::string& type) const { return factories_.count(type) != 0; }
  std::vector<std::string> Types() const;
  /// Throws BehaviourParamError for an unknown type or bad parameters.
  std::unique_ptr<RemoteBehaviour> Create(const nlohmann::json& config) const;

 private:
  std::map<std::string, Factory> factories_;
};

/// The registry with every behaviour this simulator ships.
const BehaviourRegistry& DefaultBehaviours();

}  // namespace tarvo::sim
