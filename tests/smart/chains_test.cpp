// The setup chains driven against the simulator's module model in-process, on the fake clock,
// from their entry to their end state.
#include <algorithm>

#include <gtest/gtest.h>

#include "proto/opcodes.h"
#include "sim/scenario/scenario.h"
#include "smart/module/setup_entries.h"
#include "tests/smart/panel_fixture.h"

namespace tarvo::smart::testing {
namespace {

using proto::Opcode;

sim::Scenario Scenario(const std::string& module_fields) {
  const std::string text = R"({ "module": { "name": "Tarvo Sim", "address": "00:11:22:33:44:55",
      "pin": "0000", )" + module_fields +
                           R"( },
    "devices": [
      { "address": "00:1A:7D:DA:71:13", "name": "Phone", "class_of_device": "0x5A020C",
        "found_after_ms": 100, "services": [] },
      { "address": "00:0B:CE:05:66:A1", "name": "Printer", "found_after_ms": 200, "services": [] },
      { "address": "00:80:25:1E:4B:02", "name": "Logger", "found_after_ms": 300, "services": [] }
    ] })";
  return sim::ParseScenario(text, "chain test");
}

class ChainTest : public PanelFixture {
 protected:
  void Start(const std::string& module_fields, bool auto_baud = false) {
    sim_ = std::make_unique<SimOnLine>(line.module(), Scenario(module_fields), clock);
    sim_->module().PowerOn();
    // Watch what the panel writes, frame by frame, with the time it left.
    ConnectOptions options;
    options.auto_baud = auto_baud;
    ASSERT_TRUE(app.Connect(options, Borrow(line.host())));
  }
  /// Runs the poll until `done` or `ms` have passed.
  bool RunUntil(const std::function<bool()>& done, int ms = 60000) {
    for (int i = 0; i < ms; ++i) {
      if (done()) return true;
      Advance(1);
    }
    return done();
  }
  /// The request opcodes the panel wrote, in order.
  std::vector<uint8_t> Requests() {
    std::vector<uint8_t> out;
    for (const auto& write : line.host().writes()) {
      if (write.size() == 6 && write[0] == 0x02 && write[1] == 0x52) out.push_back(write[2]);
    }
    return out;
  }
  std::unique_ptr<SimOnLine> sim_;
};

TEST_F(ChainTest, ConnectReadsNameAddressAndPin) {
  Start(R"("firmware": "0212")");
  ASSERT_TRUE(RunUntil([&] { return app.CurrentOperation == 43; }));
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(app.local_name.data())), "Tarvo Sim");
  EXPECT_EQ(app.local_address, (proto::BdAddress{0x55, 0x44, 0x33, 0x22, 0x11, 0x00}));
  EXPECT_EQ(app.pin_length, 4);
  EXPECT_EQ(Requests(), (std::vector<uint8_t>{0x06, 0x03, 0x05, 0x16}));
}

TEST_F(ChainTest, GeneralInitWithEepromEndsWithTheLocalInformation) {
  Start(R"("firmware": "0212")");
  ASSERT_TRUE(RunUntil([&] { return app.CurrentOperation == 43; }));
  app.CurrentOperation = 0;
  line.host().ClearWrites();
  StartGeneralInit(app);
  ASSERT_TRUE(RunUntil([&] { return app.CurrentOperation == 43; }));
  EXPECT_EQ(Requests(),
            (std::vector<uint8_t>{0x1A, 0x2A, 0x5B, 0x4A, 0x4E, 0x1D, 0x23, 0x26, 0x31, 0x31,
                                  0x31, 0x31, 0x26, 0x29, 0x29, 0x29, 0x29, 0x03, 0x05, 0x16}));
}

struct WaitRow {
  const char* firmware;
  bool waits;
  bool restores_nvs;  // firmware from 500 on keeps its NVS over a restart
};

class NoEepromChainTest : public ChainTest, public ::testing::WithParamInterface<WaitRow> {};

TEST_P(NoEepromChainTest, VeldaReadyWhileIdleReconfiguresTheModule) {
  Start(std::string(R"("eeprom": false, "firmware": ")") + GetParam().firmware + "\"");
  app.has_eeprom = false;
  ASSERT_TRUE(RunUntil([&] { return app.CurrentOperation == 43; }));
  app.CurrentOperation = 0;
  line.host().ClearWrites();
  // The module restarts on its own (a reset from outside): the panel restores it.
  sim_->module().PowerOn();
  ASSERT_TRUE(RunUntil([&] { return app.CurrentOperation == 43; }));
  const std::vector<uint8_t> restore{0x73, 0x73, 0x73, 0x27, 0x31, 0x31, 0x31,
                                     0x29, 0x29, 0x29, 0x29, 0x03, 0x05, 0x16};
  const std::vector<uint8_t> stores{0x31, 0x31, 0x31, 0x31, 0x29, 0x29,
                                    0x29, 0x29, 0x03, 0x05, 0x16};
  EXPECT_EQ(Requests(), GetParam().restores_nvs ? restore : stores);
}

TEST_P(NoEepromChainTest, RecordStoresWaitAsTheFirmwareNeeds) {
  Start(std::string(R"("firmware": ")") + GetParam().firmware + "\"");
  ASSERT_TRUE(RunUntil([&] { return app.CurrentOperation == 43; }));
  const auto before = clock.Now();
  // A restart while the chain waits at 10 stores the records again.
  sim_->module().PowerOn();
  app.CurrentOperation = 10;
  ASSERT_TRUE(RunUntil([&] { return app.CurrentOperation == 43; }));
  // Four stores, each followed by 800 ms on old and new firmware.
  const auto took = clock.Now() - before;
  if (GetParam().waits) {
    EXPECT_GE(took.count(), 4 * 800);
  } else {
    EXPECT_LT(took.count(), 4 * 800);
  }
}

INSTANTIATE_TEST_SUITE_P(Firmware, NoEepromChainTest,
                         ::testing::Values(WaitRow{"0212", false, true},
                                           WaitRow{"0210", true, true},
                                           WaitRow{"0501", true, false}),
                         [](const auto& row) { return std::string("v") + row.param.firmware; });

TEST_F(ChainTest, AutoBaudWithoutPatchEntersBluetoothMode) {
  Start(R"("firmware": "0212", "await_init": true)", true);
  ASSERT_TRUE(RunUntil([&] {
    const auto r = Requests();
    return app.CurrentOperation == 0 && !r.empty() && r.back() == 0x66;
  }));
  EXPECT_EQ(Requests(), (std::vector<uint8_t>{0x69, 0x27, 0x5B, 0x4A, 0x4E, 0x1D, 0x23, 0x66}));
  EXPECT_EQ(line.host().writes().front(), std::vector<uint8_t>{0x01});
}

TEST_F(ChainTest, AutoBaudWithPatchDownloadsItThenEntersBluetoothMode) {
  Start(R"("firmware": "0212", "await_init": true)", true);
  // Three packets; the model answers status 1 until the last and status 0 to it only when the
  // patch is well formed, so the replies to WRITE_ROM_PATCH are scripted here.
  app.PatchPackets = {{1, 2}, {3, 4}, {5, 6}};
  ASSERT_TRUE(RunUntil([&] { return app.CurrentOperation == 251; }, 20000));
  for (uint8_t status : {uint8_t{1}, uint8_t{1}, uint8_t{0}}) {
    Module(proto::PacketType::kConfirm, Opcode::WRITE_ROM_PATCH, {status});
    Advance(2);
  }
  EXPECT_EQ(app.CurrentOperation, 0);
  const auto r = Requests();
  ASSERT_GE(r.size(), 4u);
  EXPECT_EQ(std::count(r.begin(), r.end(), 0x47), 3);
  EXPECT_EQ(r.back(), 0x66);
}

TEST_F(ChainTest, InquiryAndNames) {
  Start(R"("firmware": "0212")");
  ASSERT_TRUE(RunUntil([&] { return app.CurrentOperation == 43; }));
  app.CurrentOperation = 0;
  StartInquiry(app);
  ASSERT_TRUE(RunUntil([&] { return app.CurrentOperation == 109; }));
  EXPECT_EQ(app.inquiry.device_count, 3);
  app.CurrentOperation = 0;
  line.host().ClearWrites();
  StartNameCollection(app);
  ASSERT_TRUE(RunUntil([&] { return app.CurrentOperation == 109; }));
  EXPECT_EQ(Requests(), (std::vector<uint8_t>{0x02, 0x02, 0x02}));
  EXPECT_EQ(app.inquiry[0].NameText(), "Phone");
  EXPECT_EQ(app.inquiry[2].NameText(), "Logger");
}

TEST_F(ChainTest, EnablingAServiceSetsThePortsToOpen) {
  Start(R"("firmware": "0212")");
  ASSERT_TRUE(RunUntil([&] { return app.CurrentOperation == 43; }));
  app.CurrentOperation = 0;
  line.host().ClearWrites();
  StartEnableService(app, 1, false);
  ASSERT_TRUE(RunUntil([&] { return app.CurrentOperation == 0; }));
  Advance(50);
  EXPECT_EQ(Requests(), (std::vector<uint8_t>{0x29, 0x22}));
}

}  // namespace
}  // namespace tarvo::smart::testing
