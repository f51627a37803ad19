// The control panel's request chains across module restarts, driven by a scripted host that sends
// each request only after the reply it waits for, as the panel does.
#include <gtest/gtest.h>

#include "sim/model/number_text.h"
#include "sim/model/nvs_layout.h"
#include "tests/proto/patch_cuts.h"
#include "tests/sim/sim_host.h"
#include "tests/vezazodir/tools/patch_builder.h"

namespace tarvo::sim::testing {
namespace {

using proto::Opcode;
using proto::PacketType;
using tarvo::testing::BuildPatchFile;
using tarvo::testing::CutLikePanel;
using tarvo::testing::TestPatch;
using tarvo::testing::TestSegment;

// One step of a chain: a request (or none), then the frame the host waits for.
struct Step {
  std::optional<Opcode> request;
  std::vector<uint8_t> payload;
  PacketType wait_type;
  Opcode wait_opcode;
};

Step Ask(Opcode op, std::vector<uint8_t> payload = {}) {
  return Step{op, std::move(payload), PacketType::kConfirm, op};
}
Step Then(Opcode request, std::vector<uint8_t> payload, PacketType type, Opcode opcode) {
  return Step{request, std::move(payload), type, opcode};
}

// The panel's four service records (local ports 1 to 4).
std::vector<uint8_t> ServiceRecord(int service) {
  static const char* const kRecords[] = {
      "01 22 44 47 00 00 00 0A 00 00 00 00 01 00 35 03 19 01 11 04 00 35 0C 35 03 19 00 01 35 05 "
      "19 03 00 08 01 05 00 35 03 19 02 10 06 00 35 09 09 6E 65 09 6A 00 09 00 01 09 00 35 08 35 "
      "06 19 01 11 09 00 01 00 01 25 05 43 4F 4D 31 00",
      "02 22 44 59 00 00 00 0A 00 00 00 00 01 00 35 03 19 03 11 04 00 35 0C 35 03 19 00 01 35 05 "
      "19 03 00 08 02 05 00 35 03 19 02 10 06 00 35 09 09 6E 65 09 6A 00 09 00 01 09 00 35 08 35 "
      "06 19 03 11 09 00 01 00 01 25 13 44 69 61 6C 2D 75 70 20 4E 65 74 77 6F 72 6B 69 6E 67 00 "
      "05 03 28 00",
      "03 22 44 53 00 00 00 0A 00 00 00 00 01 00 35 06 19 12 11 19 03 12 04 00 35 0C 35 03 19 00 "
      "01 35 05 19 03 00 08 03 05 00 35 03 19 02 10 06 00 35 09 09 6E 65 09 6A 00 09 00 01 09 00 "
      "35 08 35 06 19 08 11 09 00 01 00 01 25 0E 56 6F 69 63 65 20 47 61 74 65 77 61 79 00",
      "04 22 44 51 00 00 00 0A 00 00 00 00 01 00 35 06 19 08 11 19 03 12 04 00 35 0C 35 03 19 00 "
      "01 35 05 19 03 00 08 04 05 00 35 03 19 02 10 06 00 35 09 09 6E 65 09 6A 00 09 00 01 09 00 "
      "35 08 35 06 19 08 11 09 00 01 00 01 25 08 48 65 61 64 73 65 74 00 02 03 28 00"};
  return *proto::ParseHexPairs(kRecords[service - 1]);
}

// Runs the chain; every confirm must carry status 0 (or, for WRITE_ROM_PATCH, 1 or 0).
void RunChain(SimHost& host, const std::vector<Step>& steps) {
  int index = 0;
  for (const Step& step : steps) {
    SCOPED_TRACE("step " + std::to_string(index++) + ": waiting for " +
                 std::string(proto::OpcodeName(step.wait_opcode)));
    std::optional<Frame> frame;
    if (step.request) {
      frame = host.Await(*step.request, step.payload, step.wait_type, step.wait_opcode);
    } else {
      frame = host.WaitFor(step.wait_type, step.wait_opcode);
      ASSERT_TRUE(frame);
    }
    if (step.wait_type == PacketType::kConfirm && step.wait_opcode != Opcode::WRITE_ROM_PATCH) {
      ASSERT_FALSE(frame->payload.empty());
      EXPECT_EQ(frame->payload[0], 0) << frame->Describe();
    }
  }
}

std::vector<Step> StoreServices(int first) {
  std::vector<Step> steps;
  for (int s = first; s <= 4; ++s) steps.push_back(Ask(Opcode::STORE_SDP_RECORD, ServiceRecord(s)));
  return steps;
}

std::vector<Step> EnableServicesAndReadInfo() {
  return {Ask(Opcode::ENABLE_SDP_RECORD, {1, 0}), Ask(Opcode::ENABLE_SDP_RECORD, {1, 1}),
          Ask(Opcode::ENABLE_SDP_RECORD, {1, 2}), Ask(Opcode::ENABLE_SDP_RECORD, {1, 3}),
          Ask(Opcode::GAP_READ_LOCAL_NAME),       Ask(Opcode::GAP_READ_LOCAL_BDA),
          Ask(Opcode::GAP_GET_FIXED_PIN)};
}

std::vector<Step> Join(std::initializer_list<std::vector<Step>> parts) {
  std::vector<Step> all;
  for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

TEST(Chains, GeneralInitOnAModuleWithEeprom) {
  SimHost host;
  const Step reset = Then(Opcode::RESET, {}, PacketType::kIndication, Opcode::VELDA_READY);
  RunChain(host, Join({{Ask(Opcode::RESTORE_FACTORY_SETTINGS), Ask(Opcode::DELETE_SDP_RECORDS),
                        Ask(Opcode::SET_DEFAULT_AUDIO_CONFIG, {0x02, 0x00}),
                        Ask(Opcode::WRITE_OPERATION_MODE, {0}), Ask(Opcode::SET_EVENT_FILTER, {0}),
                        Ask(Opcode::FORCE_MASTER_ROLE, {0}),
                        Ask(Opcode::CHANGE_NVS_UART_SPEED, {7}), reset},
                       StoreServices(1),
                       {reset},
                       EnableServicesAndReadInfo()}));
  for (std::size_t slot = 0; slot < 4; ++slot) {
    EXPECT_EQ(host.ctx().settings.records[slot].port(), slot + 1);
    EXPECT_TRUE(host.ctx().settings.records[slot].enabled);
  }
  EXPECT_EQ(host.ctx().settings.default_audio_config, 0x0200);
}

// A module without EEPROM reports its NVS changes; after a power loss the host writes the mirrored
// block back (three WRITE_NVS of 255, 255 and 41 bytes) and the module is itself again.
TEST(Chains, ModuleWithoutEepromIsRestoredFromTheHostsMirror) {
  Scenario scenario = TestScenario();
  scenario.module.has_eeprom = false;
  SimHost host(std::move(scenario));
  std::vector<uint8_t> mirror(kNvsSize, 0xFF);  // the host's image, filled from indications
  auto absorb = [&](const std::vector<Frame>& frames) {
    for (const Frame& f : frames) {
      if (!f.Is(PacketType::kIndication, Opcode::WRITE_NVS)) continue;
      const std::size_t address = f.payload[0] | (f.payload[1] << 8);
      ASSERT_EQ(f.payload.size(), 3u + f.payload[2]);
      ASSERT_LE(address + f.payload[2], kNvsSize);
      std::copy(f.payload.begin() + 3, f.payload.end(),
                mirror.begin() + static_cast<std::ptrdiff_t>(address));
    }
  };
  absorb(host.Exchange(Opcode::GAP_WRITE_LOCAL_NAME, {6, 'L', 'a', 'b', '-', '7', 0}));
  absorb(host.Exchange(Opcode::GAP_SET_FIXED_PIN, {4, '9', '8', '7', '6'}));
  absorb(host.Exchange(Opcode::STORE_SDP_RECORD, ServiceRecord(1)));
  absorb(host.Exchange(Opcode::ENABLE_SDP_RECORD, {1, 0}));
  absorb(host.Exchange(Opcode::CHANGE_LOCAL_BDADDRESS, {0x10, 0x20, 0x30, 0x40, 0x50, 0x60}));
  EXPECT_EQ(host.Exchange(Opcode::GAP_READ_LOCAL_BDA).size(), 1u) << "reads change nothing";

  host.module.PowerOn();  // power lost: the module starts from its factory NVS
  const std::vector<Frame> ready = host.TakeFrames();
  ASSERT_EQ(ready.size(), 1u);
  EXPECT_TRUE(ready[0].Is(PacketType::kIndication, Opcode::VELDA_READY));
  EXPECT_EQ(host.Confirm(Opcode::GAP_READ_LOCAL_NAME).payload[1], 10) << "factory name again";

  auto write = [&](std::size_t address, std::size_t count) {
    std::vector<uint8_t> payload = {static_cast<uint8_t>(address),
                                    static_cast<uint8_t>(address >> 8),
                                    static_cast<uint8_t>(count)};
    payload.insert(payload.end(), mirror.begin() + static_cast<std::ptrdiff_t>(address),
                   mirror.begin() + static_cast<std::ptrdiff_t>(address + count));
    return Ask(Opcode::WRITE_NVS, payload);
  };
  RunChain(host, Join({{write(287, 255), write(542, 255), write(797, 41),
                        Ask(Opcode::CHANGE_LOCAL_BDADDRESS, {0x10, 0x20, 0x30, 0x40, 0x50, 0x60})},
                       StoreServices(2),
                       EnableServicesAndReadInfo()}));
  const ModuleSettings& s = host.ctx().settings;
  EXPECT_EQ(s.name, "Lab-7");
  EXPECT_EQ(s.pin, "9876");
  EXPECT_EQ(s.address, (proto::BdAddress{0x10, 0x20, 0x30, 0x40, 0x50, 0x60}));
  EXPECT_EQ(s.records[0].bytes, ServiceRecord(1)) << "the first record lives in the mirrored block";
  EXPECT_EQ(s.records[1].port(), 2);
  EXPECT_EQ(s.records[3].port(), 4);
}

TEST(Chains, ModuleWithEepromSendsNoNvsIndications) {
  SimHost host;
  for (const Frame& f : host.Exchange(Opcode::GAP_WRITE_LOCAL_NAME, {2, 'x', 0})) {
    EXPECT_FALSE(f.Is(PacketType::kIndication, Opcode::WRITE_NVS));
  }
  EXPECT_EQ(host.ctx().nvs[nvs::kNameLength], 1) << "the EEPROM holds the new name";
}

// "Connect" with auto-baud: the start byte, then the initialisation, a patch download and the start
// of Bluetooth operation, which the module announces with its version.
TEST(Chains, AutoBaudInitialisationWithPatchDownload) {
  Scenario scenario = TestScenario();
  scenario.module.await_init = true;
  scenario.module.has_eeprom = false;
  SimHost host(std::move(scenario));
  host.SendBytes({0x01});
  TestPatch patch;
  patch.segments = {TestSegment{1, 0x00200000, 0x00200200, std::vector<uint8_t>(500, 0xA5)}};
  std::vector<Step> steps = {
      Step{std::nullopt, {}, PacketType::kIndication, Opcode::AWAIT_INITIALIZATION_EVENT},
      Ask(Opcode::SET_CLOCK_AND_BAUDRATE, {0x40, 0x5D, 0xC6, 0x00, 0x00, 0xC2, 0x01, 0x00}),
      Ask(Opcode::CHANGE_LOCAL_BDADDRESS, {1, 2, 3, 4, 5, 6}),
      Ask(Opcode::SET_DEFAULT_AUDIO_CONFIG, {0x02, 0x00}),
      Ask(Opcode::WRITE_OPERATION_MODE, {0}),
      Ask(Opcode::SET_EVENT_FILTER, {0}),
      Ask(Opcode::FORCE_MASTER_ROLE, {0}),
      Ask(Opcode::CHANGE_NVS_UART_SPEED, {7})};
  for (const auto& packet : CutLikePanel(BuildPatchFile(patch))) {
    steps.push_back(Ask(Opcode::WRITE_ROM_PATCH, packet));
  }
  steps.push_back(
      Then(Opcode::AWAIT_INITIALIZATION_EVENT, {}, PacketType::kIndication, Opcode::VELDA_READY));
  // The panel stores services 2 to 4 here, the first coming from its NVS mirror; this module starts
  // empty, so all four are stored to let the four enables succeed.
  RunChain(host, Join({steps, StoreServices(1), EnableServicesAndReadInfo()}));
  EXPECT_EQ(host.ctx().power, PowerState::kReady);
  EXPECT_EQ(host.ctx().patch.applied_segments(), 1);
}

// "Reset" without EEPROM and with a patch: an invalid address makes the module restart in
// initialisation mode, which it announces by itself since it knows the host's speed.
TEST(Chains, ResetIntoInitialisationModeWithAnInvalidAddress) {
  SimHost host;
  RunChain(
      host,
      {Ask(Opcode::CHANGE_LOCAL_BDADDRESS, std::vector<uint8_t>(6, 0xFF)),
       Then(Opcode::RESET, {}, PacketType::kIndication, Opcode::AWAIT_INITIALIZATION_EVENT),
       Ask(Opcode::CHANGE_LOCAL_BDADDRESS, {0x55, 0x44, 0x33, 0x22, 0x11, 0x00}),
       Ask(Opcode::SET_DEFAULT_AUDIO_CONFIG, {0x02, 0x00}),
       Then(Opcode::AWAIT_INITIALIZATION_EVENT, {}, PacketType::kIndication, Opcode::VELDA_READY)});
  // With a valid address again, a RESET leads straight to VELDA_READY.
  RunChain(host, {Then(Opcode::RESET, {}, PacketType::kIndication, Opcode::VELDA_READY)});
}

TEST(Chains, InquiryThenNamesOnePerConfirm) {
  SimHost host;
  host.Send(Opcode::GAP_INQUIRY, {10, 32, 0});
  std::vector<proto::BdAddress> found;
  for (;;) {
    host.Advance(10);
    bool done = false;
    for (const Frame& f : host.TakeFrames()) {
      if (f.Is(PacketType::kIndication, Opcode::GAP_DEVICE_FOUND))
        found.push_back(proto::ReadBdAddress(f.payload));
      if (f.Is(PacketType::kConfirm, Opcode::GAP_INQUIRY)) done = true;
    }
    if (done) break;
  }
  ASSERT_EQ(found.size(), 4u);
  std::vector<std::string> names;
  for (const proto::BdAddress& address : found) {
    const Frame name = host.Confirm(Opcode::GAP_REMOTE_DEVICE_NAME, Bytes(address));
    ASSERT_EQ(name.payload[0], 0);
    EXPECT_EQ(proto::ReadBdAddress(std::span(name.payload).subspan(1)), address);
    ASSERT_EQ(name.payload.size(), 8u + name.payload[7]);
    names.emplace_back(name.payload.begin() + 8, name.payload.end());
  }
  EXPECT_EQ(names, (std::vector<std::string>{"Phone", "Printer", "Logger", "Headset"}));
}

// The audio gateway's pairing run: SDAP connect, service request, attribute request, link, release.
TEST(Chains, AudioGatewayPairingRun) {
  SimHost host;
  host.ctx().settings.ports_to_open = 0xF;
  const Frame connect = host.Confirm(Opcode::SDAP_CONNECT, Bytes(kHeadset));
  ASSERT_EQ(connect.payload[0], 0);
  const Frame service = host.Confirm(Opcode::SDAP_SERVICE_REQUEST, {1, 0x08, 0x11});
  ASSERT_EQ(service.payload[0], 0);
  const std::vector<uint8_t> handle(service.payload.begin() + 2, service.payload.begin() + 6);
  const Frame attribute =
      host.Confirm(Opcode::SDAP_ATTRIBUTE_REQUEST, Concat({handle, {1, 0x04, 0x00}}));
  ASSERT_EQ(attribute.payload[0], 0);
  const std::size_t length = attribute.payload[1] + 256u * attribute.payload[2];
  ASSERT_LT(2 + length, attribute.payload.size());
  const uint8_t channel = attribute.payload[2 + length];
  EXPECT_EQ(channel, 1);
  RunChain(host, {Ask(Opcode::SPP_ESTABLISH_LINK, Concat({{3}, Bytes(kHeadset), {channel}})),
                  Step{std::nullopt, {}, PacketType::kIndication, Opcode::SPP_LINK_ESTABLISHED},
                  Ask(Opcode::SPP_RELEASE_LINK, {3}),
                  Step{std::nullopt, {}, PacketType::kIndication, Opcode::SPP_LINK_RELEASED},
                  Ask(Opcode::SDAP_DISCONNECT),
                  Step{std::nullopt, {}, PacketType::kIndication, Opcode::GAP_ACL_TERMINATED}});
}

}  // namespace
}  // namespace tarvo::sim::testing
