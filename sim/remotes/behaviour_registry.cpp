#include "sim/remotes/behaviour_registry.h"

#include "sim/remotes/audio_gateway_behaviour.h"
#include "sim/remotes/dun_client_behaviour.h"
#include "sim/remotes/echo_behaviour.h"
#include "sim/remotes/headset_behaviour.h"
#include "sim/remotes/sink_behaviour.h"
#include "sim/remotes/source_behaviour.h"

namespace tarvo::sim {

std::vector<std::string> BehaviourRegistry::Types() const {
  std::vector<std::string> types;
  for (const auto& [name, factory] : factories_) types.push_back(name);
  return types;
}

std::unique_ptr<RemoteBehaviour> BehaviourRegistry::Create(const nlohmann::json& config) const {
  if (!config.is_object()) throw BehaviourParamError("", "expected an object with a \"type\"");
  const auto type = config.find("type");
  if (type == config.end() || !type->is_string()) {
    throw BehaviourParamError("type", "expected a behaviour type name");
  }
  const auto factory = factories_.find(type->get<std::string>());
  if (factory == factories_.end()) {
    std::string known;
    for (const auto& name : Types()) known += (known.empty() ? "" : ", ") + name;
    throw BehaviourParamError(
        "type", "unknown behaviour \"" + type->get<std::string>() + "\" (known: " + known + ")");
  }
  return factory->second(config);
}

const BehaviourRegistry& DefaultBehaviours() {
  static const BehaviourRegistry registry = [] {
    BehaviourRegistry r;
    r.Add("echo", MakeEchoBehaviour);
    r.Add("sink", MakeSinkBehaviour);
    r.Add("source", MakeSourceBehaviour);
    r.Add("headset", MakeHeadsetBehaviour);
    r.Add("audio-gateway", MakeAudioGatewayBehaviour);
    r.Add("dun-client", MakeDunClientBehaviour);
    return r;
  }();
  return registry;
}

}  // namespace tarvo::sim
