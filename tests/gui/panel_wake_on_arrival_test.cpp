// TVSmart's idle panel on a real pty with Qt's event loop: it sleeps on the port's descriptor, a
// packet the module sends is dispatched through the socket notifier (the idle timer is set far
// beyond every wait here, so nothing else could deliver it), work started between two sleeps
// brings the 1 ms poll back, and a port whose other side has gone is given up for the timer.
// Every wait is bounded and only asks whether something happens at all.

#include <QTest>
#include <QTimer>
#include <memory>

#include "platform/clock.h"
#include "platform/fakes/fake_user_dialogs.h"
#include "platform/pty_pair.h"
#include "platform/serial_device.h"
#include "proto/frame.h"
#include "proto/opcodes.h"
#include "qtplatform/qt_timer_factory.h"
#include "smart/gui/panel_wake_on_arrival.h"
#include "smart/module/panel_app.h"

namespace tarvo::smart {
namespace {

constexpr int kArrives = 10000;

void WriteAclEstablished(const platform::PtyPair& pair) {
  const std::vector<uint8_t> payload = {1, 2, 3, 4, 5, 6, 0};
  const auto frame = proto::MakeFrame(proto::PacketType::kIndication,
                                      +proto::Opcode::GAP_ACL_ESTABLISHED, payload);
  QCOMPARE(::write(pair.master_fd(), frame.data(), frame.size()),
           static_cast<ssize_t>(frame.size()));
}

}  // namespace

class PanelWakeOnArrivalTest : public QObject {
  Q_OBJECT

  struct Panel {
    explicit Panel(const platform::PtyPair& pair) {
      app.idle_poll_period = platform::Millis{3'600'000};
      auto line = std::make_shared<platform::SerialDevice>();
      if (!line->Open(pair.slave_path())) return;
      if (!app.Connect(ConnectOptions{}, line)) return;
      // Connected once the break pulse has ended and the poll runs; nothing answers the chain.
      if (!QTest::qWaitFor([&] { return app.PollTimerRunning(); }, kArrives)) return;
      app.CurrentOperation = 0;
      connected = true;
    }
    platform::FakeUserDialogs dialogs;
    qtplatform::QtTimerFactory timers;
    PanelApp app{platform::SystemClock(), timers, dialogs};
    PanelWakeOnArrival wake{app};
    bool connected = false;
  };

 private slots:
  void aPacketOnAnIdlePortIsDispatchedThroughTheNotifier() {
    auto pair = platform::PtyPair::Create();
    QVERIFY(pair);
    Panel panel(*pair);
    QVERIFY(panel.connected);
    QVERIFY(QTest::qWaitFor([&] { return panel.wake.Watched() >= 0; }, kArrives));

    WriteAclEstablished(*pair);
    QVERIFY(QTest::qWaitFor([&] { return panel.app.acl_count == 1; }, kArrives));
    QVERIFY(QTest::qWaitFor([&] { return panel.app.PollSleeps(); }, kArrives));
    panel.app.Disconnect();
  }

  void workStartedBetweenSleepsBringsTheMillisecondPollBack() {
    auto pair = platform::PtyPair::Create();
    QVERIFY(pair);
    Panel panel(*pair);
    QVERIFY(panel.connected);
    QVERIFY(QTest::qWaitFor([&] { return panel.app.PollSleeps(); }, kArrives));

    // A button between two sleeps: "UART Break" pauses output for 100 ms, which the poll paces.
    bool woke = false;
    QTimer::singleShot(0, [&] { panel.app.UartBreak(); });
    QVERIFY(QTest::qWaitFor(
        [&] {
          woke =
              woke || (!panel.app.PollSleeps() && panel.app.PollPeriod() == PanelApp::kPollPeriod);
          return woke && !panel.app.Busy();
        },
        kArrives));
    QVERIFY(QTest::qWaitFor([&] { return panel.app.PollSleeps(); }, kArrives));
    panel.app.Disconnect();
  }

  void aPortWhoseOtherSideHasGoneIsGivenUpForTheTimer() {
    auto pair = platform::PtyPair::Create();
    QVERIFY(pair);
    Panel panel(*pair);
    QVERIFY(panel.connected);
    QVERIFY(QTest::qWaitFor([&] { return panel.app.PollSleeps(); }, kArrives));
    pair.reset();  // the simulator quits: its master closes, the port hangs up
    QVERIFY(QTest::qWaitFor([&] { return !panel.app.PollSleeps() && panel.wake.Watched() == -1; },
                            kArrives));
    panel.app.Disconnect();
  }
};

}  // namespace tarvo::smart

QTEST_MAIN(tarvo::smart::PanelWakeOnArrivalTest)
#include "panel_wake_on_arrival_test.moc"
