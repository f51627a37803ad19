// The module's timed behaviour as the control panel drives it: inquiry, SPP links in both
// directions with pairing, data, transparent mode and its ways out, audio links, restarts.
#include <gtest/gtest.h>

#include "sim/model/link_ops.h"
#include "sim/remotes/sink_behaviour.h"
#include "sim/runner/control_executor.h"
#include "tests/sim/sim_host.h"

namespace tarvo::sim::testing {
namespace {

using proto::Opcode;
using proto::PacketType;

std::vector<uint8_t> Link(uint8_t port, const proto::BdAddress& peer, uint8_t channel) {
  return Concat({{port}, Bytes(peer), {channel}});
}

TEST(Inquiry, ReportsEachDeviceWithAddressAndClassThenCompletes) {
  SimHost host;
  host.Send(Opcode::GAP_INQUIRY, {10, 32, 0});
  host.Advance(999);
  std::vector<Frame> frames = host.TakeFrames();
  ASSERT_EQ(frames.size(), 4u);
  for (const Frame& f : frames)
    EXPECT_TRUE(f.Is(PacketType::kIndication, Opcode::GAP_DEVICE_FOUND));
  EXPECT_EQ(frames[0].payload, Concat({Bytes(kEcho), {0x0C, 0x02, 0x5A}}));
  EXPECT_EQ(frames[3].payload, Concat({Bytes(kHeadset), {0x04, 0x04, 0x20}}));
  host.Advance(1);
  frames = host.TakeFrames();
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_TRUE(frames[0].Is(PacketType::kConfirm, Opcode::GAP_INQUIRY));
  EXPECT_EQ(frames[0].payload, (std::vector<uint8_t>{0, 4}));
}

TEST(Inquiry, StopsAtTheResponseLimitAndSkipsAbsentDevices) {
  SimHost host;
  DropDevice(host.ctx(), kEcho);
  host.Send(Opcode::GAP_INQUIRY, {10, 2, 0});
  host.Advance(1000);
  const std::vector<Frame> frames = host.TakeFrames();
  ASSERT_EQ(frames.size(), 3u);
  EXPECT_EQ(std::vector<uint8_t>(frames[0].payload.begin(), frames[0].payload.begin() + 6),
            Bytes(kLocked));
  EXPECT_TRUE(frames[2].Is(PacketType::kConfirm, Opcode::GAP_INQUIRY));
  EXPECT_EQ(frames[2].payload, (std::vector<uint8_t>{0, 2}));
  EXPECT_EQ(host.Confirm(Opcode::GAP_INQUIRY, {10, 0, 0}).payload, (std::vector<uint8_t>{0, 3}))
      << "a new inquiry may start once the last one is over";
}

TEST(Inquiry, SecondInquiryWhileRunningIsRefused) {
  SimHost host;
  host.Send(Opcode::GAP_INQUIRY, {10, 0, 0});
  const Frame refused = host.Exchange(Opcode::GAP_INQUIRY, {10, 0, 0})[0];
  EXPECT_TRUE(refused.Is(PacketType::kConfirm, Opcode::GAP_INQUIRY));
  EXPECT_EQ(refused.payload[0], 0x0C);
}

// The control panel's SPP connect: SDAP connect, browse, establish, SDAP disconnect, data, release.
TEST(SppLink, PanelSequenceFromConnectToRelease) {
  SimHost host;
  host.Send(Opcode::SDAP_CONNECT, Bytes(kEcho));
  host.Advance(40);
  std::vector<Frame> frames = host.TakeFrames();
  ASSERT_EQ(frames.size(), 2u);
  EXPECT_TRUE(frames[0].Is(PacketType::kIndication, Opcode::GAP_ACL_ESTABLISHED));
  EXPECT_EQ(frames[0].payload, Concat({Bytes(kEcho), {0}}));
  EXPECT_TRUE(frames[1].Is(PacketType::kConfirm, Opcode::SDAP_CONNECT));
  EXPECT_EQ(frames[1].payload[0], 0);

  const Frame browse = host.Confirm(Opcode::SDAP_SERVICE_BROWSE, {0x01, 0x11});
  EXPECT_EQ(browse.payload[4], 0x01);
  EXPECT_EQ(browse.payload[5], 0x11);
  const uint8_t channel = browse.payload[6];

  host.Send(Opcode::SPP_ESTABLISH_LINK, Link(1, kEcho, channel));
  host.Advance(30);
  frames = host.TakeFrames();
  ASSERT_EQ(frames.size(), 2u) << "no new ACL link: the SDAP link has one";
  EXPECT_EQ(frames[0].payload, (std::vector<uint8_t>{0, 1}));
  EXPECT_TRUE(frames[1].Is(PacketType::kIndication, Opcode::SPP_LINK_ESTABLISHED));
  EXPECT_EQ(frames[1].payload, Concat({{0}, Bytes(kEcho), {1, channel}}));

  frames = host.Exchange(Opcode::SDAP_DISCONNECT);
  ASSERT_EQ(frames.size(), 1u) << "the ACL link stays for the SPP link";
  EXPECT_EQ(frames[0].payload, (std::vector<uint8_t>{0}));

  frames = host.Exchange(Opcode::SPP_SEND_DATA, {1, 2, 0, 'A', 'B'});
  ASSERT_EQ(frames.size(), 2u);
  EXPECT_TRUE(frames[0].Is(PacketType::kConfirm, Opcode::SPP_SEND_DATA)) << "confirm first";
  EXPECT_TRUE(frames[1].Is(PacketType::kIndication, Opcode::SPP_INCOMING_DATA));
  EXPECT_EQ(frames[1].payload, (std::vector<uint8_t>{1, 2, 0, 'A', 'B'}));

  host.Send(Opcode::SPP_RELEASE_LINK, {1});
  host.Advance(10);
  frames = host.TakeFrames();
  ASSERT_EQ(frames.size(), 3u);
  EXPECT_EQ(frames[0].payload, (std::vector<uint8_t>{0, 1}));
  EXPECT_TRUE(frames[1].Is(PacketType::kIndication, Opcode::SPP_LINK_RELEASED));
  EXPECT_EQ(frames[1].payload, Concat({{0x16, 1}, Bytes(kEcho)}));
  EXPECT_TRUE(frames[2].Is(PacketType::kIndication, Opcode::GAP_ACL_TERMINATED));
  EXPECT_EQ(std::vector<uint8_t>(frames[2].payload.begin(), frames[2].payload.begin() + 7),
            Concat({Bytes(kEcho), {0}}));
}

TEST(SppLink, AbsentDeviceTimesOutThenTheLinkFails) {
  SimHost host;
  host.Send(Opcode::SPP_ESTABLISH_LINK, Link(1, kAbsent, 1));
  host.Advance(1999);
  EXPECT_EQ(host.TakeFrames().size(), 1u) << "only the confirm before the page time-out";
  host.Advance(1);
  const std::vector<Frame> frames = host.TakeFrames();
  ASSERT_EQ(frames.size(), 2u);
  EXPECT_TRUE(frames[0].Is(PacketType::kIndication, Opcode::GAP_ACL_ESTABLISHED));
  EXPECT_EQ(frames[0].payload[6], 0x04);
  EXPECT_TRUE(frames[1].Is(PacketType::kIndication, Opcode::SPP_LINK_ESTABLISHED));
  EXPECT_EQ(frames[1].payload[0], 0x03);
  EXPECT_EQ(frames[1].payload[7], 1);
}

TEST(SppLink, MissingRemoteChannelFailsAndEndsTheAclLink) {
  SimHost host;
  host.Send(Opcode::SPP_ESTABLISH_LINK, Link(1, kEcho, 9));
  host.Advance(100);
  const std::vector<Frame> frames = host.TakeFrames();
  ASSERT_EQ(frames.size(), 4u);
  EXPECT_EQ(frames[1].payload[6], 0) << "the ACL link comes up";
  EXPECT_TRUE(frames[2].Is(PacketType::kIndication, Opcode::SPP_LINK_ESTABLISHED));
  EXPECT_EQ(frames[2].payload[0], 0x03);
  EXPECT_TRUE(frames[3].Is(PacketType::kIndication, Opcode::GAP_ACL_TERMINATED));
}

struct PinCase {
  const char* name;
  std::string fixed_pin;             // the module's fixed PIN ("" asks the host)
  std::optional<std::string> reply;  // the host's answer to GAP_GET_PIN
  uint8_t acl_status;
  uint8_t link_status;
};

class Pairing : public ::testing::TestWithParam<PinCase> {};

TEST_P(Pairing, PinDecidesTheLink) {
  const PinCase& c = GetParam();
  SimHost host;
  host.ctx().settings.pin = c.fixed_pin;
  host.Send(Opcode::SPP_ESTABLISH_LINK, Link(1, kLocked, 1));
  host.Advance(40);
  if (c.reply) {
    const auto ask = host.WaitFor(PacketType::kIndication, Opcode::GAP_GET_PIN, 0);
    ASSERT_TRUE(ask) << "the module asks the host for the PIN";
    EXPECT_EQ(ask->payload, Bytes(kLocked));
    std::vector<uint8_t> answer = Bytes(kLocked);
    answer.push_back(static_cast<uint8_t>(c.reply->size()));
    answer.insert(answer.end(), c.reply->begin(), c.reply->end());
    host.Send(Opcode::GAP_GET_PIN, answer);
  }
  const auto acl = host.WaitFor(PacketType::kIndication, Opcode::GAP_ACL_ESTABLISHED, 100);
  ASSERT_TRUE(acl);
  EXPECT_EQ(acl->payload[6], c.acl_status);
  const auto link = host.WaitFor(PacketType::kIndication, Opcode::SPP_LINK_ESTABLISHED, 100);
  ASSERT_TRUE(link);
  EXPECT_EQ(link->payload[0], c.link_status);
}

INSTANTIATE_TEST_SUITE_P(
    Pin, Pairing,
    ::testing::Values(PinCase{"fixed-pin-matches", "1234", std::nullopt, 0x00, 0x00},
                      PinCase{"fixed-pin-wrong", "0000", std::nullopt, 0x05, 0x03},
                      PinCase{"host-answers-right", "", "1234", 0x00, 0x00},
                      PinCase{"host-answers-wrong", "", "9999", 0x05, 0x03}),
    RowName<PinCase>);

TEST(SppLink, PairedDeviceNeedsNoPinTheSecondTime) {
  SimHost host;
  host.ctx().settings.pin = "1234";
  host.Exchange(Opcode::SPP_ESTABLISH_LINK, Link(1, kLocked, 1), 100);
  host.Exchange(Opcode::SPP_RELEASE_LINK, {1}, 100);
  host.ctx().settings.pin = "";
  host.Send(Opcode::SPP_ESTABLISH_LINK, Link(1, kLocked, 1));
  const auto link = host.WaitFor(PacketType::kIndication, Opcode::SPP_LINK_ESTABLISHED, 200);
  ASSERT_TRUE(link);
  EXPECT_EQ(link->payload[0], 0);
}

TEST(SppLink, SinkRefusesEveryThirdPacketWithDataNotSent) {
  SimHost host;
  host.ctx().settings.pin = "1234";
  host.Exchange(Opcode::SPP_ESTABLISH_LINK, Link(1, kLocked, 1), 100);
  std::vector<uint8_t> statuses;
  for (int i = 0; i < 6; ++i) {
    statuses.push_back(host.Confirm(Opcode::SPP_SEND_DATA, {1, 1, 0, 'x'}).payload[0]);
  }
  EXPECT_EQ(statuses, (std::vector<uint8_t>{0, 0, 0x1E, 0, 0, 0x1E}));
  const auto* sink =
      dynamic_cast<const SinkBehaviour*>(host.ctx().links.FindOpen(1)->behaviour.get());
  ASSERT_NE(sink, nullptr);
  EXPECT_EQ(sink->received(), 4u) << "refused data are not kept";
}

TEST(SppLink, SourceSendsItsTextOnceTheLinkIsOpen) {
  SimHost host;
  host.ctx().settings.ports_to_open = 0x3;
  const std::vector<Frame> frames =
      host.Exchange(Opcode::SPP_ESTABLISH_LINK, Link(2, kSource, 2), 100);
  std::vector<uint8_t> data;
  for (const Frame& f : frames) {
    if (f.Is(PacketType::kIndication, Opcode::SPP_INCOMING_DATA)) {
      EXPECT_EQ(f.payload[0], 2);
      data.insert(data.end(), f.payload.begin() + 3, f.payload.end());
    }
  }
  EXPECT_EQ(std::string(data.begin(), data.end()), "hello");
}

TEST(SppLink, LongRemoteDataIsCutInto330ByteIndications) {
  SimHost host;
  host.Exchange(Opcode::SPP_ESTABLISH_LINK, Link(1, kEcho, 1), 100);
  RemoteData(host.ctx(), host.ctx().links.FindOpen(1)->id, std::vector<uint8_t>(700, 0x55));
  const std::vector<Frame> frames = host.TakeFrames();
  ASSERT_EQ(frames.size(), 3u);
  EXPECT_EQ(frames[0].payload.size(), 333u);
  EXPECT_EQ(frames[2].payload.size(), 3u + 40u);
  EXPECT_EQ(frames[2].payload[1], 40);
}

TEST(IncomingLink, RemoteDeviceOpensALinkToAnOpenPort) {
  SimHost host;
  EXPECT_EQ(StartIncomingLink(host.ctx(), kEcho, 1, 1), "");
  host.Advance(100);
  const std::vector<Frame> frames = host.TakeFrames();
  ASSERT_EQ(frames.size(), 2u);
  EXPECT_TRUE(frames[0].Is(PacketType::kIndication, Opcode::GAP_ACL_ESTABLISHED));
  EXPECT_TRUE(frames[1].Is(PacketType::kIndication, Opcode::SPP_INCOMMING_LINK_ESTABLISHED));
  EXPECT_EQ(frames[1].payload, Concat({Bytes(kEcho), {1, 1}}));
  EXPECT_NE(host.ctx().links.FindOpen(1), nullptr);
}

TEST(IncomingLink, RefusedOnClosedPortsBusyPortsAndWhenNotConnectable) {
  SimHost host;
  EXPECT_EQ(StartIncomingLink(host.ctx(), kEcho, 2, 1), "local port 2 is not open");
  EXPECT_EQ(StartIncomingLink(host.ctx(), kEcho, 1, 7),
            "00:1A:7D:DA:71:13 has no service on channel 7");
  host.ctx().settings.connectable = 0;
  EXPECT_EQ(StartIncomingLink(host.ctx(), kEcho, 1, 1), "the module is not connectable");
  host.ctx().settings.connectable = 1;
  EXPECT_EQ(StartIncomingLink(host.ctx(), kEcho, 1, 1), "");
  EXPECT_EQ(StartIncomingLink(host.ctx(), kHeadset, 1, 1), "local port 1 is busy");
}

TEST(IncomingLink, ScenarioPlanOpensTheLinkAfterItsDelay) {
  Scenario scenario = TestScenario();
  scenario.devices[0].incoming.push_back(IncomingPlan{platform::Millis{500}, 1, 1});
  SimHost host(std::move(scenario));
  host.Advance(499);
  EXPECT_TRUE(host.TakeFrames().empty());
  const auto link =
      host.WaitFor(PacketType::kIndication, Opcode::SPP_INCOMMING_LINK_ESTABLISHED, 200);
  ASSERT_TRUE(link);
  EXPECT_EQ(link->payload[6], 1);
}

class Transparent : public ::testing::Test {
 protected:
  void SetUp() override {
    host.Exchange(Opcode::SPP_ESTABLISH_LINK, Link(1, kEcho, 1), 100);
    const Frame confirm = host.Confirm(Opcode::SPP_TRANSPARENT_MODE, {1});
    ASSERT_EQ(confirm.payload, (std::vector<uint8_t>{0, 1}));
  }
  SimHost host;
};

TEST_F(Transparent, RawBytesTravelBothWaysUnframed) {
  host.SendBytes({0x02, 0x52, 0x26, 0x00, 0x00, 0x78, 0x03, 'x'});  // even a RESET frame
  const std::vector<Received> got = host.TakeAll();
  ASSERT_EQ(got.size(), 1u);
  ASSERT_EQ(got[0].kind, Received::Kind::kRaw);
  EXPECT_EQ(got[0].raw, (std::vector<uint8_t>{0x02, 0x52, 0x26, 0x00, 0x00, 0x78, 0x03, 'x'}));
  EXPECT_EQ(host.ctx().power, PowerState::kReady) << "the RESET was data, not a request";
}

TEST_F(Transparent, HostBreakEndsItWithABreakThenTheIndication) {
  host.SendBreak();
  const std::vector<Received> got = host.TakeAll();
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].kind, Received::Kind::kBreak);
  ASSERT_EQ(got[1].kind, Received::Kind::kFrame);
  EXPECT_TRUE(got[1].frame.Is(PacketType::kIndication, Opcode::SPP_TRANSPARENT_MODE));
  EXPECT_EQ(got[1].frame.payload, (std::vector<uint8_t>{1}));
  EXPECT_EQ(host.Confirm(Opcode::GAP_READ_LOCAL_BDA).payload[0], 0) << "requests work again";
}

TEST_F(Transparent, RemoteReleaseSendsABreakBeforeTheReleaseIndication) {
  ReleaseLink(host.ctx(), 1, 0x13);
  const std::vector<Received> got = host.TakeAll();
  ASSERT_GE(got.size(), 2u);
  EXPECT_EQ(got[0].kind, Received::Kind::kBreak);
  EXPECT_TRUE(got[1].frame.Is(PacketType::kIndication, Opcode::SPP_LINK_RELEASED));
  EXPECT_FALSE(host.ctx().links.transparent_port);
}

TEST_F(Transparent, FrameInTheSameWriteAsTheRequestIsAlreadyData) {
  // Leave, then ask again with raw bytes right behind the request.
  host.SendBreak();
  host.TakeAll();
  std::vector<uint8_t> bytes = proto::MakeFrame(PacketType::kRequest, +Opcode::SPP_TRANSPARENT_MODE,
                                                std::vector<uint8_t>{1});
  bytes.push_back('z');
  host.SendBytes(bytes);
  const std::vector<Received> got = host.TakeAll();
  ASSERT_EQ(got.size(), 2u);
  EXPECT_TRUE(got[0].frame.Is(PacketType::kConfirm, Opcode::SPP_TRANSPARENT_MODE));
  EXPECT_EQ(got[1].raw, (std::vector<uint8_t>{'z'})) << "echoed raw";
}

TEST(TransparentOverPty, RequestAfterAPauseEndsItWithoutABreak) {
  Scenario scenario = TestScenario();
  scenario.module.implicit_break_gap = platform::Millis{50};
  SimHost host(std::move(scenario));
  host.Exchange(Opcode::SPP_ESTABLISH_LINK, Link(1, kEcho, 1), 100);
  host.Confirm(Opcode::SPP_TRANSPARENT_MODE, {1});
  host.SendBytes({'a', 'b'});
  EXPECT_EQ(host.TakeAll()[0].raw, (std::vector<uint8_t>{'a', 'b'}));
  host.Advance(100);
  // The header alone first, as a host that writes header, payload and end byte apart.
  const std::vector<uint8_t> frame =
      proto::MakeFrame(PacketType::kRequest, +Opcode::GAP_READ_LOCAL_BDA, {});
  host.SendBytes(std::vector<uint8_t>(frame.begin(), frame.begin() + 6));
  EXPECT_TRUE(host.TakeAll().empty()) << "held back while it may be a request";
  host.SendBytes(std::vector<uint8_t>(frame.begin() + 6, frame.end()));
  const std::vector<Received> got = host.TakeAll();
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[0].kind, Received::Kind::kBreak);
  EXPECT_TRUE(got[1].frame.Is(PacketType::kIndication, Opcode::SPP_TRANSPARENT_MODE));
  EXPECT_TRUE(got[2].frame.Is(PacketType::kConfirm, Opcode::GAP_READ_LOCAL_BDA));
}

TEST(TransparentOverPty, DataThatOnlyStartsLikeAFrameIsPassedOn) {
  Scenario scenario = TestScenario();
  scenario.module.implicit_break_gap = platform::Millis{50};
  SimHost host(std::move(scenario));
  host.Exchange(Opcode::SPP_ESTABLISH_LINK, Link(1, kEcho, 1), 100);
  host.Confirm(Opcode::SPP_TRANSPARENT_MODE, {1});
  host.Advance(100);
  host.SendBytes({0x02, 0x52});
  EXPECT_TRUE(host.TakeAll().empty());
  host.Advance(60);  // the line stays quiet: it was data after all
  const std::vector<Received> got = host.TakeAll();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].raw, (std::vector<uint8_t>{0x02, 0x52}));
  host.SendBytes({0x02, 0x41, 'q'});
  EXPECT_EQ(host.TakeAll()[0].raw, (std::vector<uint8_t>{0x02, 0x41, 'q'})) << "not a request type";
}

TEST(TransparentRefused, OnlyWithOneLink) {
  SimHost host;
  host.ctx().settings.ports_to_open = 0x3;
  host.Exchange(Opcode::SPP_ESTABLISH_LINK, Link(1, kEcho, 1), 100);
  host.Exchange(Opcode::SPP_ESTABLISH_LINK, Link(2, kEcho, 2), 100);
  EXPECT_EQ(host.Confirm(Opcode::SPP_TRANSPARENT_MODE, {1}).payload,
            (std::vector<uint8_t>{0x23, 1}));
}

TEST(Audio, ScoLinkComesUpAfterItsConfirmAndGoesWithTheAclLink) {
  SimHost host;
  host.Exchange(Opcode::SPP_ESTABLISH_LINK, Link(1, kEcho, 1), 100);
  host.Send(Opcode::GAP_ESTABLISH_SCO_LINK, Concat({Bytes(kEcho), {0x80, 0}}));
  host.Advance(20);
  std::vector<Frame> frames = host.TakeFrames();
  ASSERT_EQ(frames.size(), 2u);
  EXPECT_TRUE(frames[0].Is(PacketType::kConfirm, Opcode::GAP_ESTABLISH_SCO_LINK));
  EXPECT_TRUE(frames[1].Is(PacketType::kIndication, Opcode::GAP_ESTABLISH_SCO_LINK));
  EXPECT_EQ(frames[1].payload, Concat({{0}, Bytes(kEcho)}));
  DropDevice(host.ctx(), kEcho);
  frames = host.TakeFrames();
  ASSERT_EQ(frames.size(), 3u);
  EXPECT_TRUE(frames[0].Is(PacketType::kIndication, Opcode::SPP_LINK_RELEASED));
  EXPECT_EQ(frames[0].payload[0], 0x08);
  EXPECT_TRUE(frames[1].Is(PacketType::kIndication, Opcode::GAP_RELEASE_SCO_LINK));
  EXPECT_TRUE(frames[2].Is(PacketType::kIndication, Opcode::GAP_ACL_TERMINATED));
}

TEST(Restart, ResetHasNoConfirmAndAnnouncesTheFirmwareVersion) {
  SimHost host;
  host.Exchange(Opcode::SPP_ESTABLISH_LINK, Link(1, kEcho, 1), 100);
  host.Send(Opcode::RESET);
  host.Advance(99);
  EXPECT_TRUE(host.TakeFrames().empty());
  host.Advance(1);
  const std::vector<Frame> frames = host.TakeFrames();
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_TRUE(frames[0].Is(PacketType::kIndication, Opcode::VELDA_READY));
  EXPECT_EQ(frames[0].payload, (std::vector<uint8_t>{4, '0', '2', '1', '2'}));
  EXPECT_EQ(host.ctx().links.FindOpen(1), nullptr) << "links do not survive a restart";
}

TEST(Restart, RequestsDuringTheRestartGetNoReply) {
  SimHost host;
  host.Send(Opcode::RESET);
  EXPECT_TRUE(host.Exchange(Opcode::GAP_READ_LOCAL_BDA, {}, 50).empty());
}

TEST(AutoBaud, WaitsForTheStartByteThenForEnterBluetoothMode) {
  Scenario scenario = TestScenario();
  scenario.module.await_init = true;
  SimHost host(std::move(scenario));
  EXPECT_TRUE(host.Exchange(Opcode::GAP_READ_LOCAL_BDA).empty()) << "deaf until 0x01";
  host.SendBytes({0x01});
  std::vector<Frame> frames = host.TakeFrames();
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_TRUE(frames[0].Is(PacketType::kIndication, Opcode::AWAIT_INITIALIZATION_EVENT));
  EXPECT_EQ(
      host.Confirm(Opcode::SET_CLOCK_AND_BAUDRATE, {0x40, 0x5D, 0xC6, 0, 0, 0xC2, 1, 0}).payload[0],
      0);
  EXPECT_EQ(host.Confirm(Opcode::GAP_INQUIRY, {10, 32, 0}).payload[0], 0x0C)
      << "no radio work before Bluetooth operation";
  frames = host.Exchange(Opcode::AWAIT_INITIALIZATION_EVENT);
  ASSERT_EQ(frames.size(), 2u);
  EXPECT_TRUE(frames[0].Is(PacketType::kConfirm, Opcode::AWAIT_INITIALIZATION_EVENT));
  EXPECT_TRUE(frames[1].Is(PacketType::kIndication, Opcode::VELDA_READY));
  // After a RESET the speed is known: the module says at once that it waits.
  host.Send(Opcode::RESET);
  const auto again = host.WaitFor(PacketType::kIndication, Opcode::AWAIT_INITIALIZATION_EVENT, 200);
  EXPECT_TRUE(again);
}

TEST(HostRts, HeldOutputGoesOutInOrderWhenRtsRises) {
  SimHost host;
  host.module.SetHostRts(false);
  host.Send(Opcode::GAP_READ_LOCAL_BDA);
  host.Send(Opcode::GAP_GET_FIXED_PIN);
  EXPECT_TRUE(host.TakeAll().empty());
  host.module.SetHostRts(true);
  const std::vector<Frame> frames = host.TakeFrames();
  ASSERT_EQ(frames.size(), 2u);
  EXPECT_EQ(frames[0].opcode, +Opcode::GAP_READ_LOCAL_BDA);
  EXPECT_EQ(frames[1].opcode, +Opcode::GAP_GET_FIXED_PIN);
}

}  // namespace
}  // namespace tarvo::sim::testing
