// "SPP Send File" and "Receive SPP File" as the panel opens them from its "File" group, against the
// simulator's module model on the fake clock: captions and labels, the button's caption through a
// transfer, the progress numbers, and the bytes that reached the other side.

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <fstream>
#include <iterator>

#include "smart/gui/receive_file_dialog.h"
#include "smart/gui/send_file_dialog.h"
#include "smart/gui/transfer_window_host.h"
#include "smart/ui/spp_file_transfers.h"
#include "tests/gui/panel_on_sim.h"

namespace tarvo::smart {

using testing::PanelOnSim;

namespace {

std::vector<uint8_t> ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<uint8_t> Counting(std::size_t n, unsigned step) {
  std::vector<uint8_t> bytes(n);
  for (std::size_t i = 0; i < n; ++i) bytes[i] = static_cast<uint8_t>(i * step);
  return bytes;
}

QString Text(QWidget* window, const char* name) {
  auto* label = window->findChild<QLabel*>(QString::fromLatin1(name));
  return label != nullptr ? label->text() : QStringLiteral("<no %1>").arg(QLatin1String(name));
}

/// The captions of the window's labels as the user reads them.
QStringList Captions(QWidget* window) {
  QStringList captions;
  for (auto* label : window->findChildren<QLabel*>()) {
    if (label->objectName().isEmpty()) captions << label->text().remove(QLatin1Char('&'));
  }
  return captions;
}

/// Two controls of the window that cover each other, named; empty when none do.
QString Overlap(QWidget* window) {
  QList<QWidget*> controls;
  for (auto* widget : window->findChildren<QWidget*>()) {
    const bool control = qobject_cast<QLabel*>(widget) || qobject_cast<QAbstractButton*>(widget) ||
                         qobject_cast<QLineEdit*>(widget);
    if (control && widget->isVisible()) controls << widget;
  }
  for (int i = 0; i < controls.size(); ++i) {
    for (int j = i + 1; j < controls.size(); ++j) {
      const QRect a(controls[i]->mapTo(window, QPoint(0, 0)), controls[i]->size());
      const QRect b(controls[j]->mapTo(window, QPoint(0, 0)), controls[j]->size());
      if (a.intersects(b)) {
        return controls[i]->accessibleName() + controls[i]->objectName() + " / " +
               controls[j]->accessibleName() + controls[j]->objectName();
      }
    }
  }
  return {};
}

}  // namespace

class PanelTransferWindowsTest : public QObject {
  Q_OBJECT

  /// The panel with the windows wired as TVSmart wires them.
  struct Panel : PanelOnSim {
    QtTransferWindowHost host{controller, &dialog};
    SppFileTransfers transfers{app, host};
    Panel() { controller.SetTransferOperations(&transfers); }
  };

  /// Runs `script` inside the window the next click opens; a script that failed closes the window
  /// as its closing button would, so the test ends instead of waiting.
  template <typename Dialog>
  static void WhileOpen(std::function<void(Dialog&)> script) {
    QTimer::singleShot(0, [script] {
      auto* window = qobject_cast<Dialog*>(QApplication::activeModalWidget());
      if (window == nullptr) {
        QFAIL("the transfer window is not the modal window");
      }
      script(*window);
      if (window->isVisible()) window->reject();
    });
  }

 private slots:
  void sendWindowWalksFromStartToComplete() {
    Panel panel;
    QVERIFY(panel.Connect());
    QVERIFY(panel.InquiryWithNames());
    QVERIFY(panel.OpenSppLink(testing::kSinkDevice));
    const auto data = Counting(660, 7);
    const std::string path = panel.TempFile("send.bin");
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(data.data()),
               static_cast<std::streamsize>(data.size()));
    panel.dialogs.QueueFileName(path);
    panel.dialogs.QueueAnswer(platform::Answer::kYes);  // "Receiving device ready?"

    bool ran = false;
    WhileOpen<SendFileDialog>([&](SendFileDialog& window) {
      ran = true;
      QCOMPARE(window.windowTitle(), QStringLiteral("SPP Send File"));
      QCOMPARE(Overlap(&window), QString());
      for (const char* caption : {"Packetsize:", "Delay (ms):", "Bytes sent:", "Retransmissions:",
                                  "Elapsed Time:", "Average Speed:", "Kbytes/s"}) {
        QVERIFY2(Captions(&window).contains(QString::fromLatin1(caption)), caption);
      }
      auto* size = window.findChild<QLineEdit*>(QStringLiteral("packetSize"));
      QCOMPARE(size->text(), QStringLiteral("330"));
      QCOMPARE(size->accessibleName(), QStringLiteral("Packetsize:"));
      QCOMPARE(window.findChild<QLineEdit*>(QStringLiteral("delay"))->text(), QStringLiteral("0"));
      QVERIFY(!window.findChild<QCheckBox*>(QStringLiteral("transparentMode"))->isChecked());
      QVERIFY(!window.findChild<QCheckBox*>(QStringLiteral("zModem"))->isEnabled());
      auto* start = window.findChild<QPushButton*>(QStringLiteral("start"));
      QCOMPARE(start->text(), QStringLiteral("Start"));
      QVERIFY(start->isDefault());
      QCOMPARE(Text(&window, "bytesSent"), QStringLiteral("0 / 0"));
      QCOMPARE(Text(&window, "retransmissions"), QStringLiteral("0"));
      QCOMPARE(Text(&window, "elapsedTime"), QStringLiteral("0.000"));

      QTest::mouseClick(start, Qt::LeftButton);
      QCOMPARE(start->text(), QStringLiteral("Stop"));
      QCOMPARE(start->accessibleName(), QStringLiteral("Stop"));
      QCOMPARE(Text(&window, "bytesSent"), QStringLiteral("330 / 660"));
      QVERIFY(panel.RunUntil([&] { return start->text() == QStringLiteral("Complete"); }, 5000));
      QCOMPARE(Text(&window, "bytesSent"), QStringLiteral("660 / 660"));
      QCOMPARE(Text(&window, "retransmissions"), QStringLiteral("0"));
      QVERIFY(Text(&window, "elapsedTime") != QStringLiteral("0.000"));
      QCOMPARE(start->accessibleName(), QStringLiteral("Complete"));
      QTest::mouseClick(start, Qt::LeftButton);
      QVERIFY(!window.isVisible());
    });
    panel.Click("fileSend");
    QVERIFY(ran);
    QVERIFY(QApplication::activeModalWidget() == nullptr);
    QCOMPARE(panel.app.spp_state, kSppIdle);
    QVERIFY(panel.app.transfer == nullptr);
    QVERIFY(panel.CloseSppLink());
    QCOMPARE(ReadAll(panel.SinkFile()), data);
  }

  void escapeInTheSendWindowCancelsTheTransfer() {
    Panel panel;
    QVERIFY(panel.Connect());
    QVERIFY(panel.InquiryWithNames());
    QVERIFY(panel.OpenSppLink(testing::kSinkDevice));
    const std::string path = panel.TempFile("big.bin");
    const auto data = Counting(100000, 3);
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(data.data()),
               static_cast<std::streamsize>(data.size()));
    panel.dialogs.QueueFileName(path);
    panel.dialogs.QueueAnswer(platform::Answer::kYes);
    WhileOpen<SendFileDialog>([&](SendFileDialog& window) {
      // A chunk every 5 ms, so the transfer is still running when Escape comes.
      auto* delay = window.findChild<QLineEdit*>(QStringLiteral("delay"));
      delay->setFocus();
      delay->selectAll();
      QTest::keyClicks(delay, QStringLiteral("5"));
      QTest::keyClick(delay, Qt::Key_Return);  // Enter runs "Start"
      QCOMPARE(panel.app.spp_state, kSppSending);
      panel.Run(10);
      QTest::keyClick(&window, Qt::Key_Escape);
      QVERIFY(!window.isVisible());
    });
    panel.Click("fileSend");
    QCOMPARE(panel.app.spp_state, kSppSendCancelled);
    panel.Run(5);
    QCOMPARE(panel.app.spp_state, kSppIdle);
    QVERIFY(panel.CloseSppLink());
    const auto got = ReadAll(panel.SinkFile());
    QVERIFY(!got.empty());
    QVERIFY(got.size() < data.size());
    QVERIFY(std::equal(got.begin(), got.end(), data.begin()));
  }

  void receiveWindowCountsWhatTheSourceSends() {
    Panel panel;
    QVERIFY(panel.Connect());
    QVERIFY(panel.InquiryWithNames());
    QVERIFY(panel.OpenSppLink(testing::kSourceDevice));
    const std::string path = panel.TempFile("received.bin");
    panel.dialogs.QueueFileName(path);
    bool ran = false;
    WhileOpen<ReceiveFileDialog>([&](ReceiveFileDialog& window) {
      ran = true;
      QCOMPARE(window.windowTitle(), QStringLiteral("Receive SPP File"));
      QCOMPARE(Overlap(&window), QString());
      for (const char* caption :
           {"Bytes received:", "Bytes", "Elapsed Time:", "Average Speed:", "Kbytes/s"}) {
        QVERIFY2(Captions(&window).contains(QString::fromLatin1(caption)), caption);
      }
      QCOMPARE(panel.app.spp_state, kSppReceiving);
      QCOMPARE(Text(&window, "bytesReceived"), QStringLiteral("0"));
      auto* stop = window.findChild<QPushButton*>(QStringLiteral("stop"));
      QCOMPARE(stop->accessibleName(), QStringLiteral("Stop"));
      QVERIFY(!window.findChild<QCheckBox*>(QStringLiteral("zModem"))->isEnabled());
      const QString all = QString::number(testing::kSourceBytes);
      QVERIFY(panel.RunUntil([&] { return Text(&window, "bytesReceived") == all; }, 5000));
      // Whole numbers in this window.
      QVERIFY(!Text(&window, "elapsedTime").contains(QLatin1Char('.')));
      QVERIFY(!Text(&window, "averageSpeed").contains(QLatin1Char('.')));
      QTest::mouseClick(stop, Qt::LeftButton);
      QVERIFY(!window.isVisible());
    });
    panel.Click("fileSave");
    QVERIFY(ran);
    QCOMPARE(panel.app.spp_state, kSppIdle);
    QCOMPARE(ReadAll(path), Counting(testing::kSourceBytes, 1));
  }

  void sendWithoutALinkShowsTheMessageAndNoWindow() {
    Panel panel;
    QVERIFY(panel.Connect());
    panel.Click("fileSend");
    QCOMPARE(QString::fromStdString(panel.dialogs.records().back().text),
             QString::fromUtf8(kCreateSppLinkFirst));
    QVERIFY(QApplication::activeModalWidget() == nullptr);
  }
};

}  // namespace tarvo::smart

QTEST_MAIN(tarvo::smart::PanelTransferWindowsTest)
#include "panel_transfer_windows_test.moc"
