// The poll's idle period: a quiet panel polls at idle_poll_period, anything the poll paces or
// times keeps it at 1 ms, and bytes from the module bring the 1 ms poll back at once. With a port
// that can wake it (wake_on_readable), a quiet panel sleeps instead: no timer poll at all until
// the port is readable or Settle finds work.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "proto/frame.h"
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

std::string BusyRowName(const ::testing::TestParamInfo<BusyRow>& row) {
  std::string name = row.param.name;
  for (char& c : name) c = (c == '-') ? '_' : c;
  return name;
}

// Everything the poll paces or times.
const auto kBusyRows = ::testing::Values(
    BusyRow{"chain", [](PanelApp& a) { a.CurrentOperation = 101; }},
    BusyRow{"output-pause", [](PanelApp& a) { a.writer.Pause(platform::Millis{500}); }},
    BusyRow{"transparent-mode", [](PanelApp& a) { a.TransparentMode = true; }},
    BusyRow{"receiving-a-file", [](PanelApp& a) { a.spp_state = kSppReceiving; }},
    BusyRow{"sending-a-file", [](PanelApp& a) { a.spp_state = kSppSending; }},
    BusyRow{"headset-ringing", [](PanelApp& a) { a.hs_state = 21; }},
    BusyRow{"gateway-ringing", [](PanelApp& a) { a.ag_state = 13; }});

INSTANTIATE_TEST_SUITE_P(Rows, PollPacingBusyTest, kBusyRows, BusyRowName);

TEST_F(PanelFixture, WithoutAnIdlePeriodThePollRunsEveryMillisecond) {
  ConnectQuiet();
  app.CurrentOperation = 0;
  CountingView view;
  app.view = &view;
  Advance(100);
  EXPECT_EQ(app.PollPeriod(), PanelApp::kPollPeriod);
  EXPECT_EQ(view.refreshes, 100);
}

// The cable's host end with a readiness handle, as a device or a network port has. The core only
// hands the number on (the test plays the event loop), so any non-negative number serves.
class LineWithHandle final : public platform::SerialLine {
 public:
  static constexpr int kHandle = 1000;
  explicit LineWithHandle(platform::SerialLine& line) : line_(line) {}
  bool IsOpen() const override { return line_.IsOpen(); }
  const std::string& Path() const override { return line_.Path(); }
  platform::SerialStatus Configure(const platform::LineSettings& s) override {
    return line_.Configure(s);
  }
  void Close() override { line_.Close(); }
  platform::TransferResult Read(uint8_t* buffer, std::size_t count,
                                const platform::ReadTimeouts& timeouts) override {
    return line_.Read(buffer, count, timeouts);
  }
  platform::TransferResult Write(const uint8_t* bytes, std::size_t count,
                                 uint32_t total_ms) override {
    return line_.Write(bytes, count, total_ms);
  }
  platform::Support SetDtr(bool on) override { return line_.SetDtr(on); }
  platform::Support SetRts(bool on) override { return line_.SetRts(on); }
  platform::Support SetBreak(bool on) override { return line_.SetBreak(on); }
  std::optional<std::size_t> BytesWaiting() override { return line_.BytesWaiting(); }
  void Purge(bool input, bool output) override { line_.Purge(input, output); }
  std::optional<platform::LineCounters> Counters() override { return line_.Counters(); }
  int ReadinessHandle() const override { return IsOpen() ? kHandle : -1; }

 private:
  platform::SerialLine& line_;
};

// Takes the status lines on every refresh, as the dialog's controller does.
class ListingView final : public PanelView {
 public:
  explicit ListingView(PanelApp& app) : app_(app) {}
  void RefreshPanel() override {
    ++refreshes;
    for (auto& line : app_.status.Take()) shown.push_back(std::move(line));
  }
  int refreshes = 0;
  std::vector<std::string> shown;

 private:
  PanelApp& app_;
};

class ReadOnArrivalTest : public PanelFixture {
 protected:
  void SetUp() override {
    app.idle_poll_period = platform::Millis{10};
    app.wake_on_readable = true;
    ConnectQuiet(false, std::make_shared<LineWithHandle>(line.host()));
    app.CurrentOperation = 0;  // no module answers the connect chain here
    app.view = &view;
    Advance(20);
    app.Settle();
  }
  /// What the event loop does when the handle it watches polls readable.
  void Wake() {
    ASSERT_EQ(app.ReadinessHandle(), LineWithHandle::kHandle);
    app.PollOnReadable();
    app.Settle();
  }
  int PollsIn100Ms() {
    view.refreshes = 0;
    Advance(100);
    return view.refreshes;
  }
  ListingView view{app};
};

TEST_F(ReadOnArrivalTest, AQuietPanelSleepsOnTheHandle) {
  EXPECT_TRUE(app.PollSleeps());
  EXPECT_TRUE(app.PollTimerRunning());
  EXPECT_EQ(app.ReadinessHandle(), LineWithHandle::kHandle);
  EXPECT_EQ(PollsIn100Ms(), 0);
}

TEST_F(ReadOnArrivalTest, APacketThatWakesItIsDispatchedThenItSleepsAgain) {
  Module(PacketType::kIndication, Opcode::GAP_ACL_ESTABLISHED, Hex("01 02 03 04 05 06 00"));
  Wake();
  EXPECT_EQ(app.acl_count, 1);
  // As on the timer: one more poll at 1 ms, which finds nothing and lets the panel sleep.
  EXPECT_EQ(app.ReadinessHandle(), -1);
  Advance(1);
  app.Settle();
  EXPECT_TRUE(app.PollSleeps());
  EXPECT_EQ(PollsIn100Ms(), 0);
}

TEST_F(ReadOnArrivalTest, AFrameInPiecesIsPutTogetherAcrossWakes) {
  const auto frame = proto::MakeFrame(PacketType::kIndication, +Opcode::GAP_ACL_ESTABLISHED,
                                      Hex("01 02 03 04 05 06 00"));
  line.module().Write(frame.data(), 3);
  Wake();
  Advance(1);  // the 1 ms poll after bytes finds the rest missing
  app.Settle();
  ASSERT_TRUE(app.PollSleeps());
  line.module().Write(frame.data() + 3, frame.size() - 3);
  Wake();
  EXPECT_EQ(app.acl_count, 1);
}

TEST_F(ReadOnArrivalTest, AStatusLineFromAnActionIsShownByOnePoll) {
  app.SetScanMode(0x01, 0x00);  // the module need not answer for the line to show
  app.Settle();
  Advance(1);
  EXPECT_EQ(view.shown, std::vector<std::string>{"Scan Mode Set, Connectable:01, Discoverable:00"});
  app.Settle();
  EXPECT_TRUE(app.PollSleeps());
}

TEST_F(ReadOnArrivalTest, AWakeWithNothingToReadIsHarmless) {
  Wake();
  EXPECT_TRUE(app.PollSleeps());
  EXPECT_TRUE(view.shown.empty());
}

TEST_F(ReadOnArrivalTest, AHandleThatKeepsWakingForNothingIsGivenUpForTheIdleTimer) {
  // A pty whose other side has gone polls readable for ever with nothing to read.
  for (int i = 0; i < PanelApp::kMaxEmptyWakes; ++i) Wake();
  EXPECT_FALSE(app.PollSleeps());
  EXPECT_EQ(app.ReadinessHandle(), -1);
  EXPECT_EQ(PollsIn100Ms(), 10);
  // Bytes that come again make it worth trusting.
  Module(PacketType::kIndication, Opcode::GAP_ACL_ESTABLISHED, Hex("01 02 03 04 05 06 00"));
  Advance(10);
  Advance(1);
  app.Settle();
  EXPECT_EQ(app.acl_count, 1);
  EXPECT_TRUE(app.PollSleeps());
}

TEST_F(ReadOnArrivalTest, DisconnectEndsTheSleep) {
  app.Disconnect();
  app.Settle();
  EXPECT_FALSE(app.PollSleeps());
  EXPECT_FALSE(app.PollTimerRunning());
  EXPECT_EQ(app.ReadinessHandle(), -1);
  EXPECT_EQ(PollsIn100Ms(), 0);
}

class ReadOnArrivalBusyTest : public ReadOnArrivalTest,
                              public ::testing::WithParamInterface<BusyRow> {};

TEST_P(ReadOnArrivalBusyTest, WorkStartedOutsideThePollBringsTheMillisecondPollBack) {
  GetParam().make_busy(app);  // a button or a window, between two sleeps
  app.Settle();
  EXPECT_FALSE(app.PollSleeps());
  EXPECT_EQ(app.ReadinessHandle(), -1);
  EXPECT_EQ(app.PollPeriod(), PanelApp::kPollPeriod);
  EXPECT_GE(PollsIn100Ms(), 99);
}

INSTANTIATE_TEST_SUITE_P(Rows, ReadOnArrivalBusyTest, kBusyRows, BusyRowName);

struct NoSleepRow {
  std::string name;
  bool wake_on_readable = false;
  bool port_has_handle = false;
};

class NoSleepTest : public PanelFixture, public ::testing::WithParamInterface<NoSleepRow> {};

// `tarvo module` drives the panel on timers alone, and the in-memory cable cannot wake anyone:
// both keep the idle timer.
TEST_P(NoSleepTest, KeepsTheIdleTimer) {
  app.idle_poll_period = platform::Millis{10};
  app.wake_on_readable = GetParam().wake_on_readable;
  ConnectQuiet(
      false, GetParam().port_has_handle ? std::make_shared<LineWithHandle>(line.host()) : nullptr);
  app.CurrentOperation = 0;
  CountingView view;
  app.view = &view;
  Advance(20);
  app.Settle();
  EXPECT_FALSE(app.PollSleeps());
  EXPECT_EQ(app.ReadinessHandle(), -1);
  view.refreshes = 0;
  Advance(100);
  EXPECT_EQ(view.refreshes, 10);
}

INSTANTIATE_TEST_SUITE_P(Rows, NoSleepTest,
                         ::testing::Values(NoSleepRow{"timers-only", false, true},
                                           NoSleepRow{"port-without-handle", true, false}),
                         [](const auto& row) {
                           std::string name = row.param.name;
                           for (char& c : name) c = (c == '-') ? '_' : c;
                           return name;
                         });

}  // namespace
}  // namespace tarvo::smart::testing
