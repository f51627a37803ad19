#include "sim/scenario/scenario.h"

#include <fstream>
#include <set>
#include <sstream>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "sim/model/number_text.h"

namespace tarvo::sim {
namespace {

using nlohmann::json;

// Reads one JSON value with its path; every complaint becomes a ScenarioError.
class Reader {
 public:
  Reader(const std::string& file, const json& value, std::string path)
      : file_(file), value_(value), path_(std::move(path)) {}

  [[noreturn]] void Fail(const std::string& reason) const {
    throw ScenarioError(fmt::format("{}: {}: {}", file_, path_.empty() ? "/" : path_, reason));
  }

  Reader At(const std::string& key) const {
    return Reader(file_, value_.at(key), path_ + "/" + key);
  }
  Reader At(std::size_t index) const {
    return Reader(file_, value_.at(index), path_ + "/" + std::to_string(index));
  }
  bool Has(const char* key) const { return value_.contains(key); }
  const json& value() const { return value_; }
  const std::string& path() const { return path_; }

  /// An object whose keys are all in `allowed`.
  void Object(std::initializer_list<const char*> allowed) const {
    if (!value_.is_object()) Fail("expected an object");
    for (const auto& [key, item] : value_.items()) {
      bool known = false;
      for (const char* name : allowed) known = known || key == name;
      if (!known) At(key).Fail("unknown key");
    }
  }
  std::size_t Array() const {
    if (!value_.is_array()) Fail("expected an array");
    return value_.size();
  }
  std::string String() const {
    if (!value_.is_string()) Fail("expected a string");
    return value_.get<std::string>();
  }
  bool Bool() const {
    if (!value_.is_boolean()) Fail("expected true or false");
    return value_.get<bool>();
  }
  int64_t Integer(int64_t min, int64_t max) const {
    int64_t number = 0;
    if (value_.is_number_unsigned()) {
      const auto value = value_.get<uint64_t>();
      if (value > static_cast<uint64_t>(max)) Fail(fmt::format("expected {} to {}", min, max));
      number = static_cast<int64_t>(value);
    } else if (value_.is_number_integer()) {
      number = value_.get<int64_t>();
    } else if (value_.is_string()) {
      // "0x1101" reads better than 4353 for UUIDs, handles and addresses.
      const auto parsed = ParseNumber(value_.get<std::string>());
      if (!parsed) Fail("expected a whole number");
      number = *parsed;
    } else {
      Fail("expected a whole number");
    }
    if (number < min || number > max) Fail(fmt::format("expected {} to {}", min, max));
    return number;
  }
  platform::Millis Millis() const { return platform::Millis{Integer(0, 3600000)}; }
  proto::BdAddress Address() const {
    const auto address = proto::ParseBdAddress(String());
    if (!address) Fail("expected an address like \"00:1A:7D:DA:71:13\"");
    return *address;
  }
  std::array<uint8_t, 3> ClassOfDevice() const {
    const auto value = static_cast<uint32_t>(Integer(0, 0xFFFFFF));
    return {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
            static_cast<uint8_t>(value >> 16)};
  }

 private:
  const std::string& file_;
  const json& value_;
  std::string path_;
};

ModuleTiming ReadTiming(const Reader& r) {
  r.Object({"reset_ms", "inquiry_ms", "page_ms", "page_timeout_ms", "rfcomm_ms", "sdap_ms",
            "remote_name_ms", "release_ms", "sco_ms", "power_save_ms"});
  ModuleTiming t;
  const std::pair<const char*, platform::Millis*> fields[] = {{"reset_ms", &t.reset},
                                                              {"inquiry_ms", &t.inquiry},
                                                              {"page_ms", &t.page},
                                                              {"page_timeout_ms", &t.page_timeout},
                                                              {"rfcomm_ms", &t.rfcomm},
                                                              {"sdap_ms", &t.sdap},
                                                              {"remote_name_ms", &t.remote_name},
                                                              {"release_ms", &t.release},
                                                              {"sco_ms", &t.sco},
                                                              {"power_save_ms", &t.power_save}};
  for (const auto& [key, field] : fields) {
    if (r.Has(key)) *field = r.At(key).Millis();
  }
  return t;
}

PatchLimits ReadPatch(const Reader& r) {
  r.Object({"format_rev", "fw_rev", "ram_start", "ram_end", "max_code_bytes", "max_segments"});
  PatchLimits p;
  if (r.Has("format_rev"))
    p.format_rev = static_cast<uint16_t>(r.At("format_rev").Integer(0, 0xFFFF));
  if (r.Has("fw_rev")) p.fw_rev = static_cast<uint32_t>(r.At("fw_rev").Integer(0, 0xFFFFFFFF));
  if (r.Has("ram_start"))
    p.ram_start = static_cast<uint32_t>(r.At("ram_start").Integer(0, 0xFFFFFFFF));
  if (r.Has("ram_end")) p.ram_end = static_cast<uint32_t>(r.At("ram_end").Integer(0, 0xFFFFFFFF));
  if (p.ram_end < p.ram_start)
    r.At(r.Has("ram_end") ? "ram_end" : "ram_start").Fail("ram_end below ram_start");
  if (r.Has("max_code_bytes")) {
    p.max_code_bytes = static_cast<uint32_t>(r.At("max_code_bytes").Integer(0, 0xFFFFFFFF));
  }
  if (r.Has("max_segments"))
    p.max_segments = static_cast<uint16_t>(r.At("max_segments").Integer(0, 0xFFFF));
  return p;
}

ModuleConfig ReadModule(const Reader& r) {
  r.Object({"name", "address", "pin", "class_of_device", "firmware", "eeprom", "await_init",
            "ports_to_open", "timing", "patch"});
  ModuleConfig c;
  ModuleSettings& s = c.factory;
  if (r.Has("name")) {
    s.name = r.At("name").String();
    if (s.name.size() > kMaxNameLength) r.At("name").Fail("longer than 30 characters");
  }
  if (r.Has("address")) s.address = r.At("address").Address();
  if (r.Has("pin")) {
    s.pin = r.At("pin").String();
    if (s.pin.size() > kMaxPinLength) r.At("pin").Fail("longer than 16 characters");
  }
  if (r.Has("class_of_device")) s.class_of_device = r.At("class_of_device").ClassOfDevice();
  if (r.Has("firmware")) {
    c.firmware = r.At("firmware").String();
    if (c.firmware.empty() || c.firmware.size() > 16)
      r.At("firmware").Fail("expected 1 to 16 characters");
  }
  if (r.Has("eeprom")) c.has_eeprom = r.At("eeprom").Bool();
  if (r.Has("await_init")) c.await_init = r.At("await_init").Bool();
  if (r.Has("ports_to_open")) {
    s.ports_to_open = static_cast<uint32_t>(r.At("ports_to_open").Integer(0, 0xFFFFFFFF));
  }
  if (r.Has("timing")) c.timing = ReadTiming(r.At("timing"));
  if (r.Has("patch")) c.patch = ReadPatch(r.At("patch"));
  return c;
}

RemoteService ReadService(const Reader& r, const BehaviourRegistry& behaviours) {
  r.Object({"uuid", "channel", "name", "behaviour"});
  RemoteService s;
  if (r.Has("uuid")) s.uuid = static_cast<uint16_t>(r.At("uuid").Integer(0, 0xFFFF));
  if (!r.Has("channel")) r.Fail("missing \"channel\"");
  s.channel = static_cast<uint8_t>(r.At("channel").Integer(1, 30));
  if (r.Has("name")) s.name = r.At("name").String();
  if (r.Has("behaviour")) {
    const Reader b = r.At("behaviour");
    s.behaviour = b.value();
    try {
      behaviours.Create(s.behaviour);  // made once now, so a bad parameter shows at load time
    } catch (const BehaviourParamError& error) {
      const bool named =
          !error.member().empty() && b.value().is_object() && b.value().contains(error.member());
      (named ? b.At(error.member()) : b).Fail(error.what());
    }
  }
  return s;
}

RemoteDevice ReadDevice(const Reader& r, const BehaviourRegistry& behaviours, std::size_t index) {
  r.Object({"address", "name", "class_of_device", "pin", "rssi", "discoverable", "present",
            "found_after_ms", "services", "incoming"});
  RemoteDevice d;
  if (!r.Has("address")) r.Fail("missing \"address\"");
  d.address = r.At("address").Address();
  d.name = r.Has("name") ? r.At("name").String() : fmt::format("Device {}", index + 1);
  if (r.Has("class_of_device")) d.class_of_device = r.At("class_of_device").ClassOfDevice();
  if (r.Has("pin")) {
    d.pin = r.At("pin").String();
    if (d.pin.size() > kMaxPinLength) r.At("pin").Fail("longer than 16 characters");
  }
  if (r.Has("rssi")) d.rssi = static_cast<int8_t>(r.At("rssi").Integer(-128, 127));
  if (r.Has("discoverable")) d.discoverable = r.At("discoverable").Bool();
  if (r.Has("present")) d.present = r.At("present").Bool();
  d.found_after = r.Has("found_after_ms")
                      ? r.At("found_after_ms").Millis()
                      : platform::Millis{200 + 150 * static_cast<int64_t>(index)};
  if (r.Has("services")) {
    const Reader list = r.At("services");
    std::set<uint8_t> channels;
    for (std::size_t i = 0; i < list.Array(); ++i) {
      d.services.push_back(ReadService(list.At(i), behaviours));
      if (!channels.insert(d.services.back().channel).second) {
        list.At(i).At("channel").Fail("channel used twice on this device");
      }
    }
  }
  if (r.Has("incoming")) {
    const Reader list = r.At("incoming");
    for (std::size_t i = 0; i < list.Array(); ++i) {
      const Reader item = list.At(i);
      item.Object({"after_ms", "local_port", "channel"});
      IncomingPlan plan;
      if (item.Has("after_ms")) plan.after = item.At("after_ms").Millis();
      if (item.Has("local_port"))
        plan.local_port = static_cast<uint8_t>(item.At("local_port").Integer(1, 30));
      if (!item.Has("channel")) item.Fail("missing \"channel\"");
      plan.channel = static_cast<uint8_t>(item.At("channel").Integer(1, 30));
      if (d.ServiceOnChannel(plan.channel) == nullptr) {
        item.At("channel").Fail("the device has no service on this channel");
      }
      d.incoming.push_back(plan);
    }
  }
  return d;
}

}  // namespace

Scenario ParseScenario(std::string_view text, const std::string& name,
                       const BehaviourRegistry& behaviours) {
  json document;
  try {
    document = json::parse(text.begin(), text.end());
  } catch (const json::parse_error& error) {
    // The library counts bytes; people count lines and columns.
    std::size_t line = 1;
    std::size_t column = 1;
    const std::size_t end =
        std::min<std::size_t>(error.byte == 0 ? 0 : error.byte - 1, text.size());
    for (std::size_t i = 0; i < end; ++i) {
      if (text[i] == '\n') {
        ++line;
        column = 1;
      } else {
        ++column;
      }
    }
    throw ScenarioError(fmt::format("{}: line {}, column {}: not valid JSON", name, line, column));
  } catch (const json::exception&) {
    // The parser also throws out_of_range, for a number too large to hold.
    throw ScenarioError(fmt::format("{}: not valid JSON: a number is too large", name));
  }
  const Reader root(name, document, "");
  root.Object({"module", "devices"});
  Scenario scenario;
  if (root.Has("module")) scenario.module = ReadModule(root.At("module"));
  if (root.Has("devices")) {
    const Reader list = root.At("devices");
    std::set<proto::BdAddress> addresses;
    for (std::size_t i = 0; i < list.Array(); ++i) {
      scenario.devices.push_back(ReadDevice(list.At(i), behaviours, i));
      if (!addresses.insert(scenario.devices.back().address).second) {
        list.At(i).At("address").Fail("address used twice");
      }
    }
  }
  return scenario;
}

Scenario LoadScenario(const std::string& path, const BehaviourRegistry& behaviours) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw ScenarioError(path + ": cannot be read");
  std::ostringstream text;
  text << in.rdbuf();
  return ParseScenario(text.str(), path, behaviours);
}

Scenario BuiltInScenario() {
  return ParseScenario(BuiltInScenarioText(), "built-in scenario");
}

}  // namespace tarvo::sim
