// The stack the workbench and tarvo share, on a real port: a pty whose master side plays the module
// and goes away.
#include "vezazodir/main/port_stack.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/fakes/fake_clock.h"
#include "platform/fakes/fake_user_dialogs.h"
#include "platform/pty_pair.h"
#include "platform/serial_device.h"
#include "tests/support/hex.h"
#include "tests/vezazodir/transport/notification_mailbox.h"

namespace tarvo::vezazodir {
namespace {

using N = Notification;

// A PortStack open on a fresh pty, recording what the user saw in order: log lines, the port-lost
// handler (with how many messages were up by then) and the messages.
class StackOnPty {
 public:
  StackOnPty() {
    stack.log().SetInterpretTraffic(false);
    stack.log().SetLineAdded([this](std::string_view line) {
      seen_.emplace_back(line);
      if (on_line) on_line();
    });
    stack.SetPortLostHandler([this] {
      seen_.push_back("port lost, " + std::to_string(dialogs_.records().size()) + " messages");
    });
  }

  ::testing::AssertionResult Open() {
    platform::SerialStatus status;
    auto pair = platform::PtyPair::Create(&status);
    if (!pair) return ::testing::AssertionFailure() << status.message;
    const std::string path = pair->slave_path();
    if (!module_.Attach(pair->ReleaseMaster(), "module").ok()) {
      return ::testing::AssertionFailure() << "no master";
    }
    pty_.emplace(std::move(*pair));
    if (!stack.port().UartOpenDevice(path, 115200, LineOptions{})) {
      return ::testing::AssertionFailure() << stack.port().LastError();
    }
    return ::testing::AssertionSuccess();
  }

  // The module sends a frame and, once it is queued (and not drained), goes away.
  ::testing::AssertionResult ModuleSendsAndGoes() {
    const auto bytes = testing::Bytes("02 43 00 01 00 44 00 03");
    if (module_.Write(bytes.data(), bytes.size(), 2000).bytes != bytes.size()) {
      return ::testing::AssertionFailure() << "the module could not write";
    }
    if (!mail_.Wait(N::kRxData)) return ::testing::AssertionFailure() << "nothing received";
    module_.Close();
    if (!mail_.Wait(N::kPortLost)) return ::testing::AssertionFailure() << "no loss posted";
    return ::testing::AssertionSuccess();
  }

  // The frame logged, then the handler while no message is up, then the one message.
  std::vector<std::string> Expected() {
    return {"Rx(RAW):  02,43,00,01,00,44,00,03", "port lost, 0 messages",
            "UART closed: " + stack.port().LostReason()};
  }
  std::vector<std::string> Seen() const {
    std::vector<std::string> all = seen_;
    for (const auto& record : dialogs_.records()) all.push_back(record.text);
    return all;
  }

  std::function<void()> on_line;

 private:
  testing::Mailbox mail_;
  platform::FakeClock clock_;
  platform::FakeUserDialogs dialogs_;
  platform::SerialDevice module_;
  std::optional<platform::PtyPair> pty_;
  std::vector<std::string> seen_;

 public:
  // Last, so its threads end before the pty closes.
  PortStack stack{[this](N n) { mail_.Post(n); }, clock_, dialogs_};
};

// However the word arrives (the loss ahead of the items' notification, twice, a stale TxDone with
// no handler), what came before the loss is logged first and the loss is told once.
TEST(PortStack, ALossIsToldOnceAfterWhatArrivedBeforeIt) {
  const struct {
    const char* name;
    std::vector<N> delivered;
  } cases[] = {
      {"items-then-loss", {N::kRxData, N::kPortLost}},
      {"loss-ahead-of-items", {N::kPortLost, N::kRxData}},
      {"loss-twice-then-tx-done", {N::kRxData, N::kPortLost, N::kPortLost, N::kTxDone}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    StackOnPty rig;
    ASSERT_TRUE(rig.Open());
    ASSERT_TRUE(rig.ModuleSendsAndGoes());
    for (const N n : c.delivered) rig.stack.HandleNotification(n);
    EXPECT_FALSE(rig.stack.port().UartIsOpen());
    EXPECT_EQ(rig.Seen(), rig.Expected());
  }
}

// A message box shown while a line is logged runs a nested event loop, which may deliver the loss
// in the middle of the drain: it is handled, once, when the drain is through, not dropped.
TEST(PortStack, ALossDeliveredInsideADrainIsToldWhenTheDrainIsThrough) {
  StackOnPty rig;
  ASSERT_TRUE(rig.Open());
  ASSERT_TRUE(rig.ModuleSendsAndGoes());
  rig.on_line = [&rig] { rig.stack.HandleNotification(N::kPortLost); };
  rig.stack.HandleNotification(N::kRxData);
  EXPECT_FALSE(rig.stack.port().UartIsOpen());
  EXPECT_EQ(rig.Seen(), rig.Expected());
}

}  // namespace
}  // namespace tarvo::vezazodir
