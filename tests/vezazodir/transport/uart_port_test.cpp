// The transport over a real pty pair: the test plays the module on the master side.
#include "vezazodir/transport/uart_port.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>

#include "platform/fakes/fake_clock.h"
#include "platform/fakes/fake_user_dialogs.h"
#include "platform/pty_pair.h"
#include "platform/rfc2217_served_line.h"
#include "tests/support/hex.h"
#include "tests/vezazodir/transport/notification_mailbox.h"
#include "vezazodir/main/packet_channel.h"

namespace tarvo::vezazodir {
namespace {

using namespace std::chrono_literals;
using platform::DialogRecord;
using testing::Bytes;
using testing::Mailbox;

// The module_ device sits on the pty master and plays the peer, while port_ opens the slave path.
// Members are built in declaration order: mail_ exists before port_ posts to it, and port_, log_
// and dialogs_ exist before channel_ takes them.
class UartPortTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::SerialStatus status;
    auto pair = platform::PtyPair::Create(&status);
    ASSERT_TRUE(pair) << status.message;
    path_ = pair->slave_path();
    ASSERT_TRUE(module_.Attach(pair->ReleaseMaster(), "module").ok());
    // pty_ keeps the pair object, now without its master, alive for the test's lifetime.
    pty_.emplace(std::move(*pair));
  }
  // Closing the port here stops the UART threads before the members they post to are destroyed.
  void TearDown() override { port_.UartClose(); }

  bool Open() { return port_.UartOpenDevice(path_, 115200, LineOptions{}); }
  void ModuleSends(const std::vector<uint8_t>& bytes) {
    ASSERT_EQ(module_.Write(bytes.data(), bytes.size(), 2000).bytes, bytes.size());
  }
  std::vector<uint8_t> ModuleReads(std::size_t count) {
    std::vector<uint8_t> bytes(count);
    // The vector shrinks to what actually arrived, so a short read fails the comparison instead of
    // matching trailing zeros.
    bytes.resize(module_.Read(bytes.data(), count, {500, 3000}).bytes);
    return bytes;
  }
  // Drains until `lines` log lines exist or the time is up.
  void DrainUntil(std::size_t lines) {
    const auto end = std::chrono::steady_clock::now() + 3s;
    while (log_.size() < lines && std::chrono::steady_clock::now() < end) {
      // Each kRxData notification is answered with one drain. The loop gives up after 3 s, and the
      // caller's size assertion then fails.
      if (mail_.Wait(Notification::kRxData, 200ms)) channel_.DrainReceived();
    }
  }

  Mailbox mail_;
  platform::FakeClock clock_;
  platform::FakeUserDialogs dialogs_;
  UartPort port_{[this](Notification n) { mail_.Post(n); }, clock_};
  TrafficLog log_{dialogs_};
  PacketChannel channel_{port_, log_, dialogs_};
  platform::SerialDevice module_;
  std::optional<platform::PtyPair> pty_;
  std::string path_;
};

// Line(0) is the newest log line. Bytes before the 02 come out as one raw run and the framed bytes
// as another; with interpretation off, both are logged raw.
TEST_F(UartPortTest, ReceivesFramesAndRawRunsAndSendsPackets) {
  log_.SetInterpretTraffic(false);
  ASSERT_TRUE(Open());
  ModuleSends(Bytes("41 42 02 43 00 01 00 44 00 03"));
  DrainUntil(2);
  ASSERT_EQ(log_.size(), 2u);
  EXPECT_EQ(log_.Line(1), "Rx(RAW):  41,42");
  EXPECT_EQ(log_.Line(0), "Rx(RAW):  02,43,00,01,00,44,00,03");

  ASSERT_TRUE(channel_.SendPacket(Bytes("02 52 26 00 00 78 03")));
  EXPECT_EQ(log_.Line(0), "Tx(RAW):  02,52,26,00,00,78,03");
  EXPECT_EQ(ModuleReads(7), Bytes("02 52 26 00 00 78 03"));
  EXPECT_TRUE(mail_.Wait(Notification::kTxDone));
}

// Silence inside a frame ends it, so the partial frame and the tail each become a raw entry.
TEST_F(UartPortTest, GapInsideFrameGivesRawData) {
  log_.SetInterpretTraffic(false);
  ASSERT_TRUE(Open());
  ModuleSends(Bytes("02 43 05 02 00 4A 11"));
  std::this_thread::sleep_for(300ms);  // the line goes quiet for longer than the 100 ms interval
  ModuleSends(Bytes("22 03"));
  DrainUntil(2);
  ASSERT_EQ(log_.size(), 2u);
  EXPECT_EQ(log_.Line(1), "Rx(RAW):  02,43,05,02,00,4A,11");
  EXPECT_EQ(log_.Line(0), "Rx(RAW):  22,03");
}

TEST_F(UartPortTest, PacketsQueuedWhileClosedAreWrittenAfterOpen) {
  log_.SetInterpretTraffic(false);
  // Ten packets fill the transmit slots while the port is closed; the eleventh is refused and
  // raises the allocation dialog.
  for (uint8_t i = 0; i < 10; ++i) ASSERT_TRUE(channel_.SendPacket(std::vector<uint8_t>{i}));
  EXPECT_FALSE(channel_.SendPacket(Bytes("0A")));
  EXPECT_EQ(dialogs_.records(),
            std::vector<DialogRecord>{DialogRecord::Message("Could not allocate packet", "Error",
                                                            platform::MessageIcon::kError)});
  EXPECT_EQ(log_.size(), 10u);  // the refused packet is not logged
  ASSERT_TRUE(Open());
  // The packets queued while closed are written in order once the port opens.
  EXPECT_EQ(ModuleReads(10), Bytes("00 01 02 03 04 05 06 07 08 09"));
}

TEST_F(UartPortTest, Sends340BytesAndRefuses341) {
  ASSERT_TRUE(Open());
  std::vector<uint8_t> big(341, 0x55);
  // One byte over the 340-byte limit is refused, and the limit itself goes through in full.
  EXPECT_FALSE(channel_.SendPacket(big));
  big.pop_back();
  ASSERT_TRUE(channel_.SendPacket(big));
  EXPECT_EQ(ModuleReads(340), big);
}

TEST_F(UartPortTest, EmptyPacketYieldsNoTxDone) {
  ASSERT_TRUE(Open());
  // An empty packet is accepted, but it puts nothing on the line and yields no TxDone.
  ASSERT_TRUE(channel_.SendPacket({}));
  ASSERT_TRUE(channel_.SendPacket(Bytes("01")));
  EXPECT_EQ(ModuleReads(1), Bytes("01"));
  EXPECT_TRUE(mail_.Wait(Notification::kTxDone));
  ASSERT_TRUE(channel_.SendPacket(Bytes("02")));  // the TxDone of "01" comes with this take
  EXPECT_EQ(ModuleReads(1), Bytes("02"));
  // Wait consumes one notification, so this fails only if one TxDone arrives and a second is still
  // queued. At most one more TxDone is tolerated, and none comes from the empty packet.
  EXPECT_FALSE(mail_.Wait(Notification::kTxDone, 300ms) && mail_.Count(Notification::kTxDone) > 0);
}

TEST_F(UartPortTest, ReaderWaitsForRoomAndLosesNothing) {
  log_.SetInterpretTraffic(false);
  ASSERT_TRUE(Open());
  std::vector<uint8_t> stream;
  for (int i = 0; i < 30; ++i) {
    const auto frame = Bytes("02 43 00 01 00 44 00 03");
    stream.insert(stream.end(), frame.begin(), frame.end());
    // The byte before each frame's closing 03 carries the frame's index, so the log shows order
    // and loss.
    stream[stream.size() - 2] = static_cast<uint8_t>(i);
  }
  ModuleSends(stream);
  std::this_thread::sleep_for(300ms);  // nobody drains: the reader stops with the queue full
  DrainUntil(30);
  ASSERT_EQ(log_.size(), 30u);
  for (int i = 0; i < 30; ++i) {
    // The oldest frame has the highest index, so frame i is at Line(29 - i).
    EXPECT_EQ(log_.Line(29 - i), "Rx(RAW):  02,43,00,01,00,44," +
                                     testing::Hex(std::vector<uint8_t>{uint8_t(i)}.data(), 1) +
                                     ",03");
  }
}

TEST_F(UartPortTest, ALostPeerStopsThePortOnceAndWhatArrivedIsLogged) {
  log_.SetInterpretTraffic(false);
  ASSERT_TRUE(Open());
  ModuleSends(Bytes("41 42"));
  ASSERT_TRUE(mail_.Wait(Notification::kRxData));  // delivered, not drained yet
  module_.Close();                                 // the program at the other end goes away
  ASSERT_TRUE(mail_.Wait(Notification::kPortLost));
  EXPECT_TRUE(port_.Lost());
  // rfind with position 0 checks that LostReason starts with the device path followed by ": ".
  EXPECT_EQ(port_.LostReason().rfind(path_ + ": ", 0), 0u) << port_.LostReason();

  // ClosePortLost succeeds for the first loss. The data delivered before the loss is still drained
  // into the log.
  ASSERT_TRUE(channel_.ClosePortLost());
  EXPECT_FALSE(port_.UartIsOpen());
  ASSERT_EQ(log_.size(), 1u);
  EXPECT_EQ(log_.Line(0), "Rx(RAW):  41,42");
  channel_.ReportPortLost();
  EXPECT_EQ(dialogs_.records(), std::vector<DialogRecord>{DialogRecord::Message(
                                    "UART closed: " + port_.LostReason(), "Transport error",
                                    platform::MessageIcon::kError)});
  // Both threads have ended: no second word, and word that comes late changes nothing.
  EXPECT_EQ(mail_.Count(Notification::kPortLost), 0);
  // A second close after the port is already down reports false.
  EXPECT_FALSE(channel_.ClosePortLost());
}

TEST_F(UartPortTest, AWriteToALostPeerIsNotCountedAsWritten) {
  ASSERT_TRUE(Open());
  ASSERT_TRUE(channel_.SendPacket(Bytes("01")));
  EXPECT_EQ(ModuleReads(1), Bytes("01"));
  EXPECT_TRUE(mail_.Wait(Notification::kTxDone));
  module_.Close();
  ASSERT_TRUE(mail_.Wait(Notification::kPortLost));
  ASSERT_TRUE(channel_.ClosePortLost());
  // After the loss the channel still accepts the packet. It counts both packets as queued, while
  // the port counts only the one the module read.
  ASSERT_TRUE(channel_.SendPacket(Bytes("02")));  // queued for the next open, not written
  EXPECT_EQ(channel_.PacketsQueued(), 2u);
  EXPECT_EQ(port_.PacketsWritten(), 1u);
}

TEST_F(UartPortTest, ReopenPausesAndKeepsWorking) {
  ASSERT_TRUE(Open());
  ASSERT_TRUE(Open());
  // Opening an open port reopens it after a 200 ms pause on the fake clock. This is the only sleep
  // recorded.
  EXPECT_EQ(clock_.sleeps(), std::vector<platform::Millis>{200ms});
  ASSERT_TRUE(channel_.SendPacket(Bytes("42")));
  EXPECT_EQ(ModuleReads(1), Bytes("42"));
}

TEST_F(UartPortTest, RefusesSpeedZeroAndMissingDevice) {
  // A speed of 0 is refused before the device opens.
  EXPECT_FALSE(port_.UartOpenDevice(path_, 0, LineOptions{}));
  EXPECT_FALSE(port_.UartIsOpen());
  EXPECT_FALSE(port_.UartOpenDevice("/dev/does-not-exist", 115200, LineOptions{}));
  // The error text names the device that could not be opened.
  EXPECT_NE(port_.LastError().find("/dev/does-not-exist"), std::string::npos);
}

// A module thread keeps writing frames and reading back whatever the port sends while the port
// opens and closes 20 times. The test passes if every cycle opens and nothing hangs on join.
TEST_F(UartPortTest, OpenCloseCyclesWhileTrafficFlows) {
  log_.SetInterpretTraffic(false);
  std::atomic<bool> stop{false};
  std::thread module([&] {
    const auto frame = Bytes("02 43 00 01 00 44 00 03");
    while (!stop) {
      module_.Write(frame.data(), frame.size(), 100);
      std::vector<uint8_t> sink(64);
      // The short read timeouts keep the loop turning while it keeps taking up the port's writes.
      module_.Read(sink.data(), sink.size(), {1, 1});
    }
  });
  for (int cycle = 0; cycle < 20; ++cycle) {
    ASSERT_TRUE(Open());
    for (int i = 0; i < 5; ++i) channel_.SendPacket(Bytes("02 52 26 00 00 78 03"));
    if (mail_.Wait(Notification::kRxData, 50ms)) channel_.DrainReceived();
    port_.UartClose();
  }
  stop = true;
  module.join();
  EXPECT_FALSE(port_.UartIsOpen());
}

// A subscriber that runs a nested event loop (a message box) may ask for another drain inside the
// first one; it must not take items out from under the outer drain.
TEST_F(UartPortTest, ADrainInsideADrainIsDeferredUntilTheOuterItemIsDone) {
  log_.SetInterpretTraffic(false);
  ASSERT_TRUE(Open());
  std::vector<std::string> events;
  // The frame with payload A0 starts the outer item. Its handler feeds in the B0 frame and drains
  // from inside itself; the expected events show B handled only after A returns.
  channel_.SubscribeConfirm(proto::Opcode::READ_NVS, [&](std::span<const uint8_t> payload) {
    if (payload[0] != 0xA0) {
      events.push_back("B");
      return;
    }
    events.push_back("A begins");
    ModuleSends(Bytes("02 43 72 01 00 B6 B0 03"));
    EXPECT_TRUE(mail_.Wait(Notification::kRxData));
    channel_.DrainReceived();  // the nested loop's drain
    events.push_back("A ends");
  });
  ModuleSends(Bytes("02 43 72 01 00 B6 A0 03"));
  // Two log lines are waited for: the A0 frame and the B0 frame.
  DrainUntil(2);
  EXPECT_EQ(events, (std::vector<std::string>{"A begins", "A ends", "B"}));
  EXPECT_EQ(log_.size(), 2u);
}

// A COM name mapped to a network port in the ports file: the workbench's own open by number.
TEST(UartPortNetwork, OpensAComNumberMappedToANetworkPort) {
  platform::Rfc2217ServedLine module;
  ASSERT_TRUE(module.Start());
  // The process id in the file name keeps concurrent test runs from sharing one ports file.
  const auto ports = std::filesystem::temp_directory_path() /
                     ("tarvo-uart-net-" + std::to_string(::getpid()) + ".ini");
  // The ports file maps COM9 to the served line's URL. TARVO_PORTS_FILE points the port lookup at
  // it.
  std::ofstream(ports) << "[Ports]\nCOM9=" << module.Url() << "\n";
  ::setenv("TARVO_PORTS_FILE", ports.c_str(), 1);

  Mailbox mail;
  platform::FakeClock clock;
  platform::FakeUserDialogs dialogs;
  UartPort port([&mail](Notification n) { mail.Post(n); }, clock);
  TrafficLog log(dialogs);
  log.SetInterpretTraffic(false);
  PacketChannel channel(port, log, dialogs);
  const bool opened = port.UartOpen(9, 57600, LineOptions{});
  ::unsetenv("TARVO_PORTS_FILE");
  std::filesystem::remove(ports);
  ASSERT_TRUE(opened) << port.LastError();
  // The server records the speed the port negotiated, which must be the one asked for.
  EXPECT_EQ(module.ClientSettings().speed, 57600u);

  ASSERT_TRUE(channel.SendPacket(Bytes("02 52 26 00 00 78 03")));
  std::vector<uint8_t> got(7);
  got.resize(module.Read(got.data(), got.size(), {500, 3000}).bytes);
  EXPECT_EQ(got, Bytes("02 52 26 00 00 78 03"));
  const auto reply = Bytes("02 43 00 01 00 44 00 03");
  ASSERT_EQ(module.Write(reply.data(), reply.size()).bytes, reply.size());
  ASSERT_TRUE(mail.Wait(Notification::kRxData));
  channel.DrainReceived();
  std::vector<std::string> lines;
  for (std::size_t i = 0; i < log.size(); ++i) lines.push_back(log.Line(i));
  // The reply is searched for among all log lines rather than read at a fixed index.
  EXPECT_NE(std::find(lines.begin(), lines.end(), "Rx(RAW):  02,43,00,01,00,44,00,03"), lines.end())
      << ::testing::PrintToString(lines);
  port.UartClose();
}

TEST(UartPortNetwork, AnUnreachablePortIsNamedWithTheReason) {
  Mailbox mail;
  platform::FakeClock clock;
  UartPort port([&mail](Notification n) { mail.Post(n); }, clock);
  // Port 1 on loopback: nothing listens there, so the connection is refused at once.
  EXPECT_FALSE(port.UartOpenDevice("rfc2217://127.0.0.1:1", 115200, LineOptions{}));
  EXPECT_FALSE(port.UartIsOpen());
  EXPECT_NE(port.LastError().find("rfc2217://127.0.0.1:1"), std::string::npos) << port.LastError();
  // Beyond the URL, the error text carries the reason the connection failed.
  EXPECT_NE(port.LastError().find("refused"), std::string::npos) << port.LastError();
}

}  // namespace
}  // namespace tarvo::vezazodir
