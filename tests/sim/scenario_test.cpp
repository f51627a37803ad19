// Scenario files: the sample loads; a malformed file is refused with its name, the JSON path and
// the reason.
#include <gtest/gtest.h>

#include <fstream>

#include "sim/scenario/scenario.h"

namespace tarvo::sim {
namespace {

TEST(Scenario, SampleFileLoadsAndMatchesTheBuiltInOne) {
  const std::string path = std::string(TARVO_SOURCE_DIR) + "/data/scenario.json";
  const Scenario file = LoadScenario(path);
  const Scenario built_in = BuiltInScenario();
  ASSERT_EQ(file.devices.size(), built_in.devices.size());
  ASSERT_GE(file.devices.size(), 3u);
  EXPECT_EQ(file.module.firmware, "0212");
  EXPECT_EQ(proto::FormatBdAddress(file.module.factory.address), "00:11:22:33:44:55");
  for (const RemoteDevice& device : file.devices) EXPECT_FALSE(device.services.empty());
}

TEST(Scenario, ValuesAreRead) {
  const Scenario s = ParseScenario(R"({
    "module": {"firmware": "0105", "eeprom": false, "await_init": true, "pin": "",
               "class_of_device": "0x5A020C", "timing": {"inquiry_ms": 50},
               "patch": {"format_rev": 1, "ram_start": "0x100", "ram_end": 4095}},
    "devices": [{"address": "aa:bb:cc:dd:ee:ff", "pin": "77", "rssi": -70, "present": false,
                 "services": [{"uuid": 4360, "channel": 5, "behaviour": {"type": "sink", "keep": 10}}],
                 "incoming": [{"after_ms": 9, "local_port": 3, "channel": 5}]}]
  })",
                                   "t.json");
  EXPECT_EQ(s.module.firmware, "0105");
  EXPECT_FALSE(s.module.has_eeprom);
  EXPECT_TRUE(s.module.await_init);
  EXPECT_EQ(s.module.factory.pin, "");
  EXPECT_EQ(s.module.factory.class_of_device, (std::array<uint8_t, 3>{0x0C, 0x02, 0x5A}));
  EXPECT_EQ(s.module.timing.inquiry, platform::Millis{50});
  EXPECT_EQ(s.module.timing.reset, ModuleTiming{}.reset);
  EXPECT_EQ(s.module.patch.format_rev, 1);
  EXPECT_EQ(s.module.patch.ram_start, 0x100u);
  ASSERT_EQ(s.devices.size(), 1u);
  const RemoteDevice& d = s.devices[0];
  EXPECT_EQ(proto::FormatBdAddress(d.address), "AA:BB:CC:DD:EE:FF");
  EXPECT_EQ(d.name, "Device 1");
  EXPECT_FALSE(d.present);
  EXPECT_EQ(d.rssi, -70);
  EXPECT_EQ(d.services[0].uuid, 0x1108);
  ASSERT_EQ(d.incoming.size(), 1u);
  EXPECT_EQ(d.incoming[0].local_port, 3);
}

struct BadCase {
  const char* name;
  const char* json;
  const char* message;
};

class BadScenarios : public ::testing::TestWithParam<BadCase> {};

TEST_P(BadScenarios, RefusedWithFilePathAndReason) {
  try {
    ParseScenario(GetParam().json, "s.json");
    FAIL() << "accepted";
  } catch (const ScenarioError& error) {
    EXPECT_EQ(std::string(error.what()), GetParam().message);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Errors, BadScenarios,
    ::testing::Values(
        BadCase{"not-json", "{\n  \"module\": {,\n}", "s.json: line 2, column 14: not valid JSON"},
        BadCase{"number-too-large", R"({"module": {"timing": {"page_ms": 1e999}}})",
                "s.json: not valid JSON: a number is too large"},
        BadCase{"huge-unsigned",
                R"({"devices": [{"address": "00:00:00:00:00:01", "rssi": 18446744073709551615}]})",
                "s.json: /devices/0/rssi: expected -128 to 127"},
        BadCase{"root-not-object", "[]", "s.json: /: expected an object"},
        BadCase{"unknown-top-key", R"({"modul": {}})", "s.json: /modul: unknown key"},
        BadCase{"bad-address", R"({"devices": [{"address": "00:11"}]})",
                "s.json: /devices/0/address: expected an address like \"00:1A:7D:DA:71:13\""},
        BadCase{"missing-address", R"({"devices": [{}]})",
                "s.json: /devices/0: missing \"address\""},
        BadCase{
            "duplicate-address",
            R"({"devices": [{"address": "00:00:00:00:00:01"}, {"address": "00:00:00:00:00:01"}]})",
            "s.json: /devices/1/address: address used twice"},
        BadCase{"channel-range",
                R"({"devices": [{"address": "00:00:00:00:00:01", "services": [{"channel": 31}]}]})",
                "s.json: /devices/0/services/0/channel: expected 1 to 30"},
        BadCase{
            "channel-twice",
            R"({"devices": [{"address": "00:00:00:00:00:01", "services": [{"channel": 1}, {"channel": 1}]}]})",
            "s.json: /devices/0/services/1/channel: channel used twice on this device"},
        BadCase{
            "unknown-behaviour",
            R"({"devices": [{"address": "00:00:00:00:00:01", "services": [{"channel": 1, "behaviour": {"type": "modem"}}]}]})",
            "s.json: /devices/0/services/0/behaviour/type: unknown behaviour \"modem\" (known: "
            "audio-gateway, dun-client, echo, headset, sink, source)"},
        BadCase{
            "behaviour-bad-parameter",
            R"({"devices": [{"address": "00:00:00:00:00:01", "services": [{"channel": 1, "behaviour": {"type": "sink", "busy_every": "x"}}]}]})",
            "s.json: /devices/0/services/0/behaviour/busy_every: expected a whole number"},
        BadCase{
            "behaviour-unknown-parameter",
            R"({"devices": [{"address": "00:00:00:00:00:01", "services": [{"channel": 1, "behaviour": {"type": "echo", "speed": 1}}]}]})",
            "s.json: /devices/0/services/0/behaviour/speed: unknown key"},
        BadCase{
            "source-without-data",
            R"({"devices": [{"address": "00:00:00:00:00:01", "services": [{"channel": 1, "behaviour": {"type": "source"}}]}]})",
            "s.json: /devices/0/services/0/behaviour: expected exactly one of \"file\", \"text\" "
            "and \"pattern\""},
        BadCase{
            "incoming-unknown-channel",
            R"({"devices": [{"address": "00:00:00:00:00:01", "services": [{"channel": 1}], "incoming": [{"channel": 2}]}]})",
            "s.json: /devices/0/incoming/0/channel: the device has no service on this channel"},
        BadCase{"name-too-long", R"({"module": {"name": "0123456789012345678901234567890"}})",
                "s.json: /module/name: longer than 30 characters"},
        BadCase{"timing-negative", R"({"module": {"timing": {"page_ms": -1}}})",
                "s.json: /module/timing/page_ms: expected 0 to 3600000"},
        BadCase{"eeprom-not-bool", R"({"module": {"eeprom": "yes"}})",
                "s.json: /module/eeprom: expected true or false"},
        BadCase{"ram-end-below-start", R"({"module": {"patch": {"ram_start": 10, "ram_end": 5}}})",
                "s.json: /module/patch/ram_end: ram_end below ram_start"}),
    [](const ::testing::TestParamInfo<BadCase>& row) {
      std::string name = row.param.name;
      for (char& c : name) c = c == '-' ? '_' : c;
      return name;
    });

TEST(Scenario, MissingFileIsNamed) {
  try {
    LoadScenario("/nonexistent/scenario.json");
    FAIL();
  } catch (const ScenarioError& error) {
    EXPECT_EQ(std::string(error.what()), "/nonexistent/scenario.json: cannot be read");
  }
}

}  // namespace
}  // namespace tarvo::sim
