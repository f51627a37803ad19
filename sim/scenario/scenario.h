#pragma once
// Scenario: the simulated module and the remote devices around it, from a JSON file. A malformed
// file is refused with a ScenarioError naming the file, the JSON path of the offending value (as a
// JSON pointer, "/devices/1/address") and the reason. The format is described in docs/simulator.md
// and shown by data/scenario.json.

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "sim/model/module_config.h"
#include "sim/remotes/behaviour_registry.h"
#include "sim/remotes/remote_device.h"

namespace tarvo::sim {

struct Scenario {
  ModuleConfig module;
  std::vector<RemoteDevice> devices;
};

class ScenarioError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

/// Parses `text`; `name` (the file name) starts every error message.
Scenario ParseScenario(std::string_view text, const std::string& name,
                       const BehaviourRegistry& behaviours = DefaultBehaviours());
Scenario LoadScenario(const std::string& path,
                      const BehaviourRegistry& behaviours = DefaultBehaviours());

/// The sample scenario shipped as data/scenario.json, built in so velda-sim needs no file.
Scenario BuiltInScenario();
std::string_view BuiltInScenarioText();

}  // namespace tarvo::sim
