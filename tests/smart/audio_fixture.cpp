#include "tests/smart/audio_fixture.h"

#include <algorithm>

#include "sim/model/fault_injector.h"
#include "sim/scenario/scenario.h"

namespace tarvo::smart::testing {

namespace {

const proto::BdAddress kDevices[] = {kHeadset, kGateway, kLockedHeadset, kPrinter, kAbsent};

std::string Scenario(int ports_to_open) {
  return R"({ "module": { "name": "Tarvo Sim", "address": "00:11:22:33:44:55", "pin": "0000",
      "firmware": "0212", "ports_to_open": )" +
         std::to_string(ports_to_open) + R"( },
    "devices": [
      { "address": "00:1A:7D:DA:71:13", "name": "Headset", "services": [
          { "uuid": "0x1108", "channel": 5, "name": "Headset",
            "behaviour": { "type": "at-remote" } } ] },
      { "address": "00:0B:CE:05:66:A1", "name": "Phone", "services": [
          { "uuid": "0x1112", "channel": 7, "name": "Voice Gateway",
            "behaviour": { "type": "at-remote" } } ] },
      { "address": "00:80:25:1E:4B:02", "name": "Locked", "pin": "9999", "services": [
          { "uuid": "0x1108", "channel": 5, "name": "Headset",
            "behaviour": { "type": "at-remote" } },
          { "uuid": "0x1112", "channel": 7, "name": "Voice Gateway",
            "behaviour": { "type": "at-remote" } } ] },
      { "address": "00:33:44:55:66:77", "name": "Printer", "services": [
          { "uuid": "0x1101", "channel": 1, "name": "Serial Port",
            "behaviour": { "type": "sink" } } ] },
      { "address": "00:DE:00:00:00:01", "name": "Gone", "present": false, "services": [] }
    ] })";
}

}  // namespace

uint8_t AtRemote::OnData(sim::RemoteLink&, std::span<const uint8_t> bytes) {
  script_.received.emplace_back(bytes.begin(), bytes.end());
  if (script_.refusals.empty()) return 0;
  const uint8_t status = script_.refusals.front();
  script_.refusals.pop_front();
  return status;
}

AudioFixture::AudioFixture() {
  registry.Add("at-remote",
               [this](const nlohmann::json&) { return std::make_unique<AtRemote>(remote); });
  registry.Add(
      "sink", [](const nlohmann::json& config) { return sim::DefaultBehaviours().Create(config); });
}

void AudioFixture::Start(int ports_to_open) {
  sim = std::make_unique<SimOnLine>(
      line.module(), sim::ParseScenario(Scenario(ports_to_open), "audio test", registry), clock,
      registry);
  sim->module().PowerOn();
  ASSERT_TRUE(app.Connect({}, Borrow(line.host())));
  ASSERT_TRUE(RunUntil([&] { return app.CurrentOperation == 43; }));
  app.CurrentOperation = 0;  // what the dialog's refresh does at 43
  for (const auto& address : kDevices) app.inquiry.Add(address, std::array<uint8_t, 3>{});
  Requests();
  MachineLines();
}

bool AudioFixture::RunUntil(const std::function<bool()>& done, int ms) {
  for (int i = 0; i < ms; ++i) {
    if (done()) return true;
    Advance(1);
  }
  return done();
}

void AudioFixture::RemoteSays(const std::string& text) {
  ASSERT_NE(remote.link, nullptr) << "no open link to say \"" << text << "\" on";
  remote.link->SendToHost(std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}

void AudioFixture::Fault(const std::string& rule) {
  std::string error;
  const auto parsed = sim::ParseFaultRule(rule, &error);
  ASSERT_TRUE(parsed) << error;
  sim->module().context().faults.Add(*parsed);
}

std::vector<std::string> AudioFixture::MachineLines() {
  std::vector<std::string> machine;
  for (auto& l : Lines()) {
    if (l.rfind("***", 0) == 0) machine.push_back(std::move(l));
  }
  return machine;
}

std::vector<uint8_t> AudioFixture::Requests() {
  std::vector<uint8_t> out;
  for (const auto& write : line.host().writes()) {
    if (write.size() == 6 && write[0] == 0x02 && write[1] == 0x52) out.push_back(write[2]);
  }
  line.host().ClearWrites();
  return out;
}

void AudioFixture::StoreHeadset(const proto::BdAddress& address) {
  app.links[2].address = address;
  app.links[2].remote_port = kHeadsetChannel;
  app.use_stored_device = true;
}

void AudioFixture::StoreGateway(const proto::BdAddress& address) {
  // As pairing mode stores it: the channel is looked up when the headset connects.
  app.links[3].address = address;
  app.links[3].remote_port = 0xFF;
}

std::size_t AudioFixture::Entry(const proto::BdAddress& address) {
  return static_cast<std::size_t>(std::find(std::begin(kDevices), std::end(kDevices), address) -
                                  std::begin(kDevices));
}

}  // namespace tarvo::smart::testing
