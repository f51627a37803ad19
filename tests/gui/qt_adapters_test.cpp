// The Qt sides of the core's platform interfaces: file filters, clipboard text, timers and the
// UART notification poster.

#include <QClipboard>
#include <QGuiApplication>
#include <QTest>
#include <atomic>
#include <thread>
#include <vector>

#include "qtplatform/qt_clipboard.h"
#include "qtplatform/qt_timer_factory.h"
#include "qtplatform/qt_user_dialogs.h"
#include "vezazodir/gui/uart_notification_poster.h"

namespace tarvo::vezazodir {
using qtplatform::QtClipboard;
using qtplatform::QtFileFilter;
using qtplatform::QtTimerFactory;

class QtAdaptersTest : public QObject {
  Q_OBJECT

 private slots:
  void fileFilterConverts_data() {
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QString>("expected");
    QTest::newRow("one-pair") << "Command Directory|*.dir"
                              << "Command Directory (*.dir)";
    QTest::newRow("description-naming-its-pattern")
        << "Patch files (*.rpf)|*.rpf|All files (*.*)|*.*"
        << "Patch files (*.rpf);;All files (*)";
    QTest::newRow("several-patterns") << "Binary|*.bin;*.dat"
                                      << "Binary (*.bin *.dat)";
    QTest::newRow("dangling-description-ignored") << "Command Directory|*.dir|Odd"
                                                  << "Command Directory (*.dir)";
    QTest::newRow("empty") << ""
                           << "";
  }

  void fileFilterConverts() {
    QFETCH(QString, filter);
    QFETCH(QString, expected);
    QCOMPARE(QtFileFilter(filter.toStdString()), expected);
  }

  void clipboardCarriesUtf8() {
    QtClipboard clipboard;
    clipboard.SetText("Rx: \xC3\xA9");
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("Rx: \u00E9"));
    QGuiApplication::clipboard()->setText(QStringLiteral("02\u00E9"));
    QCOMPARE(clipboard.Text(), std::string("02\xC3\xA9"));
    QGuiApplication::clipboard()->clear();
    QCOMPARE(clipboard.Text(), std::string());
  }

  void timersFireOnceOrPeriodically() {
    QtTimerFactory factory;
    int single = 0;
    int periodic = 0;
    auto once = factory.CreateTimer([&] { ++single; });
    auto again = factory.CreateTimer([&] { ++periodic; });
    once->Start(platform::Millis(1), false);
    again->Start(platform::Millis(1), true);
    QVERIFY(once->IsActive());
    QTRY_VERIFY(periodic >= 3);
    QCOMPARE(single, 1);
    QVERIFY(!once->IsActive());
    again->Stop();
    QVERIFY(!again->IsActive());
  }

  void timerMayDestroyItselfInItsCallback() {
    QtTimerFactory factory;
    std::unique_ptr<platform::Timer> timer;
    bool fired = false;
    timer = factory.CreateTimer([&] {
      fired = true;
      timer.reset();
    });
    timer->Start(platform::Millis(0), false);
    QTRY_VERIFY(fired);
    QVERIFY(!timer);
  }

  void posterDeliversOnTheReceiversThreadInOrder() {
    QObject receiver;
    std::vector<Notification> got;
    bool wrong_thread = false;
    const NotificationPoster post = MakeQueuedPoster(&receiver, [&](Notification n) {
      wrong_thread |= QThread::currentThread() != receiver.thread();
      got.push_back(n);
    });
    std::thread uart([&] {
      for (int i = 0; i < 50; ++i) post(i % 2 == 0 ? Notification::kRxData : Notification::kTxDone);
    });
    uart.join();
    QVERIFY(got.empty());  // nothing runs on the posting thread
    QTRY_COMPARE(got.size(), std::size_t{50});
    QVERIFY(!wrong_thread);
    for (std::size_t i = 0; i < got.size(); ++i) {
      QCOMPARE(got[i], i % 2 == 0 ? Notification::kRxData : Notification::kTxDone);
    }
  }
};

}  // namespace tarvo::vezazodir

QTEST_MAIN(tarvo::vezazodir::QtAdaptersTest)
#include "qt_adapters_test.moc"
