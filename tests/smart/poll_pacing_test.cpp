// The poll's idle period: a quiet panel polls at idle_poll_period, anything the poll paces or
// times keeps it at 1 ms, and bytes from the module bring the 1 ms poll back at once.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "smart/module/spp_transfer.h"
#include "tests/smart/panel_fixture.h"

namespace tarvo::smart::testing {
namespace {

using proto::Opcode;
using proto::PacketType;

class CountingView final : public PanelView {
 public:
  void RefreshPanel() override { ++refreshes; }
  int refreshes = 0;
};

class PollPacingTest : public PanelFixture {
 protected:
  void SetUp() override {
    app.idle_poll_period = platform::Millis{10};
    ConnectQuiet();
    app.CurrentOperation = 0;  // no module answers the connect chain here
    app.view = &view;
    Advance(20);  // one quiet poll stretches the period
  }
  /// Polls during the next 100 ms.
  int PollsIn100Ms() {
    view.refreshes = 0;
    Advance(100);
    return view.refreshes;
  }
  CountingView view;
};

TEST_F(PollPacingTest, AQuietPanelPollsAtTheIdlePeriod) {
  EXPECT_EQ(app.PollPeriod(), platform::Millis{10});
  EXPECT_EQ(PollsIn100Ms(), 10);
}

TEST_F(PollPacingTest, BytesFromTheModuleBringTheMillisecondPollBack) {
  Module(PacketType::kIndication, Opcode::GAP_ACL_ESTABLISHED, Hex("01 02 03 04 05 06 00"));
  // Seen by the next idle poll, at most one idle period later.
  for (int ms = 0; ms < 10 && app.acl_count == 0; ++ms) Advance(1);
  EXPECT_EQ(app.acl_count, 1);
  EXPECT_EQ(app.PollPeriod(), PanelApp::kPollPeriod);
  // One more poll at 1 ms finds nothing and stretches the period again.
  Advance(1);
  EXPECT_EQ(app.PollPeriod(), platform::Millis{10});
}

struct BusyRow {
  std::string name;
  std::function<void(PanelApp&)> make_busy;
};

class PollPacingBusyTest : public PollPacingTest, public ::testing::WithParamInterface<BusyRow> {};

TEST_P(PollPacingBusyTest, WhatThePollPacesOrTimesKeepsTheMillisecondPoll) {
  GetParam().make_busy(app);
  Advance(10);  // the idle poll that sees it
  EXPECT_EQ(app.PollPeriod(), PanelApp::kPollPeriod);
  EXPECT_GE(PollsIn100Ms(), 99);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, PollPacingBusyTest,
    ::testing::Values(BusyRow{"chain", [](PanelApp& a) { a.CurrentOperation = 101; }},
                      BusyRow{"output-pause",
                              [](PanelApp& a) { a.writer.Pause(platform::Millis{500}); }},
                      BusyRow{"transparent-mode", [](PanelApp& a) { a.TransparentMode = true; }},
                      BusyRow{"receiving-a-file", [](PanelApp& a) { a.spp_state = kSppReceiving; }},
                      BusyRow{"sending-a-file", [](PanelApp& a) { a.spp_state = kSppSending; }},
                      BusyRow{"headset-ringing", [](PanelApp& a) { a.hs_state = 21; }},
                      BusyRow{"gateway-ringing", [](PanelApp& a) { a.ag_state = 13; }}),
    [](const auto& row) {
      std::string name = row.param.name;
      for (char& c : name) c = (c == '-') ? '_' : c;
      return name;
    });

TEST_F(PanelFixture, WithoutAnIdlePeriodThePollRunsEveryMillisecond) {
  ConnectQuiet();
  app.CurrentOperation = 0;
  CountingView view;
  app.view = &view;
  Advance(100);
  EXPECT_EQ(app.PollPeriod(), PanelApp::kPollPeriod);
  EXPECT_EQ(view.refreshes, 100);
}

}  // namespace
}  // namespace tarvo::smart::testing
