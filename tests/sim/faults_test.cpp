// Fault rules: parsing, and what each does to the module's replies.
#include <gtest/gtest.h>

#include "sim/model/fault_injector.h"
#include "tests/sim/sim_host.h"

namespace tarvo::sim::testing {
namespace {

using proto::Opcode;
using proto::PacketType;

struct RuleCase {
  const char* name;
  const char* text;
  const char* described;  // "" when the text must be refused
};

class FaultRules : public ::testing::TestWithParam<RuleCase> {};

TEST_P(FaultRules, ParseOrRefuse) {
  std::string error;
  const auto rule = ParseFaultRule(GetParam().text, &error);
  if (std::string(GetParam().described).empty()) {
    EXPECT_FALSE(rule);
    EXPECT_FALSE(error.empty());
  } else {
    ASSERT_TRUE(rule) << error;
    EXPECT_EQ(DescribeFaultRule(*rule), GetParam().described);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Grammar, FaultRules,
    ::testing::Values(
        RuleCase{"status-by-name", "status GAP_INQUIRY 0x12", "status GAP_INQUIRY 0x12"},
        RuleCase{"status-by-number-with-count", "status 0x0f 30 2", "status SPP_SEND_DATA 0x1E 2"},
        RuleCase{"name-any-case", "silent read_nvs", "silent READ_NVS"},
        RuleCase{"slash-name-half", "delay ENTER_BLUETOOTH_MODE 250",
                 "delay AWAIT_INITIALIZATION_EVENT/ENTER_BLUETOOTH_MODE 250"},
        RuleCase{"any-opcode", "corrupt-checksum any 1", "corrupt-checksum any 1"},
        RuleCase{"corrupt-end", "corrupt-end SPP_INCOMING_DATA", "corrupt-end SPP_INCOMING_DATA"},
        RuleCase{"auth-fail", "auth-fail", "auth-fail"},
        RuleCase{"auth-fail-count", "auth-fail 2", "auth-fail 2"},
        RuleCase{"sco-fail", "sco-fail 0x0D 1", "sco-fail 0x0D 1"},
        RuleCase{"sco-fail-needs-status", "sco-fail", ""},
        RuleCase{"unknown-kind", "explode GAP_INQUIRY", ""},
        RuleCase{"unknown-opcode", "silent GAP_NONSENSE", ""},
        RuleCase{"status-missing-value", "status GAP_INQUIRY", ""},
        RuleCase{"status-too-big", "status GAP_INQUIRY 256", ""},
        RuleCase{"zero-count", "silent GAP_INQUIRY 0", ""},
        RuleCase{"trailing-word", "silent GAP_INQUIRY 1 2", ""}),
    RowName<RuleCase>);

FaultRule Rule(const char* text) {
  return *ParseFaultRule(text, nullptr);
}

TEST(FaultEffects, StatusFailsTheRequestWithoutItsEffect) {
  SimHost host;
  host.ctx().faults.Add(Rule("status GAP_WRITE_LOCAL_NAME 0x30 1"));
  EXPECT_EQ(host.Confirm(Opcode::GAP_WRITE_LOCAL_NAME, {2, 'x', 0}).payload,
            (std::vector<uint8_t>{0x30}));
  EXPECT_EQ(host.ctx().settings.name, "Tarvo Sim");
  EXPECT_EQ(host.Confirm(Opcode::GAP_WRITE_LOCAL_NAME, {2, 'x', 0}).payload[0], 0)
      << "the count is used up";
}

TEST(FaultEffects, StatusKeepsTheLayoutReadersRelyOn) {
  SimHost host;
  host.ctx().faults.Add(Rule("status SDAP_SERVICE_BROWSE 0x99"));
  const Frame confirm = host.Confirm(Opcode::SDAP_SERVICE_BROWSE, {0x01, 0x11});
  EXPECT_EQ(confirm.payload, (std::vector<uint8_t>{0x99, 0, 0, 0, 0x01, 0x11, 0}));
}

TEST(FaultEffects, SilentRequestGetsNoReply) {
  SimHost host;
  host.ctx().faults.Add(Rule("silent READ_NVS"));
  EXPECT_TRUE(host.Exchange(Opcode::READ_NVS, {0, 0, 16}, 5000).empty());
  EXPECT_EQ(host.Confirm(Opcode::GAP_READ_LOCAL_BDA).payload[0], 0) << "other opcodes answer";
}

TEST(FaultEffects, DelayedRequestIsHandledLater) {
  SimHost host;
  host.ctx().faults.Add(Rule("delay GAP_READ_LOCAL_BDA 300"));
  EXPECT_TRUE(host.Exchange(Opcode::GAP_READ_LOCAL_BDA, {}, 299).empty());
  host.Advance(1);
  EXPECT_EQ(host.TakeFrames().size(), 1u);
}

TEST(FaultEffects, CorruptedFramesAreDroppedByTheHostsFramer) {
  SimHost host;
  host.ctx().faults.Add(Rule("corrupt-checksum GAP_READ_LOCAL_BDA 1"));
  host.ctx().faults.Add(Rule("corrupt-end GAP_GET_FIXED_PIN 1"));
  host.Send(Opcode::GAP_READ_LOCAL_BDA);
  host.Send(Opcode::GAP_GET_FIXED_PIN);
  host.Send(Opcode::GAP_READ_LOCAL_BDA);
  std::size_t raw = 0;
  std::vector<uint8_t> opcodes;
  for (const Received& item : host.TakeAll()) {
    if (item.kind == Received::Kind::kRaw) raw += item.raw.size();
    if (item.kind == Received::Kind::kFrame) opcodes.push_back(item.frame.opcode);
  }
  EXPECT_EQ(raw, 14u + 13u);
  EXPECT_EQ(opcodes, (std::vector<uint8_t>{+Opcode::GAP_READ_LOCAL_BDA}));
}

}  // namespace
}  // namespace tarvo::sim::testing
