// The panel dialog on the real core, clock and Qt timers (with TVSmart's idle poll period) against
// velda-sim on a pty: connect,
// General Init to its end, an inquiry with names, an SPP link with a line of text and its echo in
// the status list, and a file sent through "SPP Send File" that reaches the remote sink whole.
// Every wait is bounded; nothing asserts how long a step took.

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "platform/clock.h"
#include "platform/fakes/fake_user_dialogs.h"
#include "platform/serial_device.h"
#include "qtplatform/qt_timer_factory.h"
#include "smart/gui/panel_dialog.h"
#include "smart/gui/send_file_dialog.h"
#include "smart/gui/transfer_window_host.h"
#include "smart/serial/serial_exception.h"
#include "smart/ui/panel_controller.h"
#include "smart/ui/spp_file_transfers.h"
#include "tests/cli/velda_sim_process.h"

namespace tarvo::smart {
namespace {

constexpr int kStepTimeoutMs = 20000;

// Plain literals: moc reads this file and loses its way in raw strings with braces.
std::string Scenario(const std::string& sink_file) {
  return "{ \"module\": { \"name\": \"E2E Module\", \"address\": \"00:11:22:33:44:55\","
         "  \"pin\": \"0000\", \"firmware\": \"0212\", \"timing\": { \"inquiry_ms\": 600 } },"
         "  \"devices\": ["
         "  { \"address\": \"00:1A:7D:DA:71:13\", \"name\": \"Echo Partner\","
         "    \"class_of_device\": \"0x001F00\", \"found_after_ms\": 100, \"services\": ["
         "    { \"uuid\": \"0x1101\", \"channel\": 1, \"name\": \"Serial Port\","
         "      \"behaviour\": { \"type\": \"echo\" } } ] },"
         "  { \"address\": \"00:0B:CE:05:66:A1\", \"name\": \"File Sink\","
         "    \"class_of_device\": \"0x000104\", \"found_after_ms\": 200, \"services\": ["
         "    { \"uuid\": \"0x1101\", \"channel\": 1, \"name\": \"Serial Port\","
         "      \"behaviour\": { \"type\": \"sink\", \"file\": \"" +
         sink_file + "\" } } ] } ] }";
}

std::vector<uint8_t> ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

class PanelE2eTest : public QObject {
  Q_OBJECT

  template <typename Widget>
  static Widget* Find(QWidget& parent, const char* name) {
    return parent.findChild<Widget*>(QString::fromLatin1(name));
  }

  static bool StatusHas(QWidget& dialog, const QString& line) {
    auto* list = Find<QListWidget>(dialog, "status");
    return !list->findItems(line, Qt::MatchExactly).isEmpty();
  }

 private slots:
  void panelRunsItsStepsAgainstTheSimulator() {
    QTemporaryDir dir;
    const std::string scenario = dir.filePath(QStringLiteral("scenario.json")).toStdString();
    const std::string sink = dir.filePath(QStringLiteral("sink.bin")).toStdString();
    std::ofstream(scenario) << Scenario(sink);
    testing::VeldaSim sim(std::string(std::getenv("TARVO_BINARY_DIR")) + "/sim/velda-sim",
                          {"--scenario", scenario, "--quiet"});
    QVERIFY2(!sim.device().empty(), "velda-sim did not name its device");

    platform::FakeUserDialogs dialogs;
    qtplatform::QtTimerFactory timers;
    platform::Clock& clock = platform::SystemClock();
    PanelApp app(clock, timers, dialogs);
    app.idle_poll_period = kIdlePollPeriod;  // as TVSmart polls
    PanelController controller(app, clock);
    const std::string device = sim.device();
    controller.SetLineOpener([device]() -> std::shared_ptr<platform::SerialLine> {
      auto line = std::make_shared<platform::SerialDevice>();
      const auto status = line->Open(device);
      if (!status) throw CSerialException(status);
      return line;
    });
    PanelDialog dialog(controller);
    QtTransferWindowHost host(controller, &dialog);
    SppFileTransfers transfers(app, host);
    controller.SetTransferOperations(&transfers);
    dialog.show();
    auto click = [&](const char* name) {
      QTest::mouseClick(Find<QPushButton>(dialog, name), Qt::LeftButton);
    };
    auto idle = [&] {
      return app.CurrentOperation == 0 && !controller.AwaitingRestart() &&
             !controller.indicators().wait_cursor;
    };

    // Connect: name, address and PIN fill in; the panel resets the module for its version.
    click("connect");
    QVERIFY(QTest::qWaitFor(
        [&] {
          return app.firmware_version == 212 && idle() && !controller.controls().name.empty();
        },
        kStepTimeoutMs));
    QCOMPARE(Find<QLineEdit>(dialog, "name")->text(), QStringLiteral("E2E Module"));
    QCOMPARE(Find<QPushButton>(dialog, "connect")->accessibleName(), QStringLiteral("Disconnect"));

    // General Init to its end: factory settings, services, and the module read back again.
    dialogs.QueueAnswer(platform::Answer::kYes);
    click("generalInit");
    QVERIFY(app.CurrentOperation != 0);
    QVERIFY(QTest::qWaitFor(idle, kStepTimeoutMs));
    for (const char* step : {"Restore Factory Settings, 0x00", "Change NVS UART Speed, 0x00",
                             "Store SDP Record, 0x00", "Enable SDB Record 03, 0x00"}) {
      QVERIFY2(StatusHas(dialog, QString::fromLatin1(step)), step);
    }
    // The chain ends reading the module back; the newest line is selected.
    auto* status = Find<QListWidget>(dialog, "status");
    QCOMPARE(status->currentRow(), status->count() - 1);
    QCOMPARE(status->currentItem()->text(), QStringLiteral("Get Fixed Pin, Status:00"));
    QCOMPARE(Find<QLineEdit>(dialog, "address")->text(), QStringLiteral("00:11:22:33:44:55"));

    // Inquiry and names.
    click("inquiry");
    QVERIFY(QTest::qWaitFor(idle, kStepTimeoutMs));
    click("getNames");
    QVERIFY(QTest::qWaitFor(idle, kStepTimeoutMs));
    auto* devices = Find<QComboBox>(dialog, "device");
    QCOMPARE(devices->count(), 2);
    QCOMPARE(devices->itemText(0), QStringLiteral("00:1a:7d:da:71:13, 001f00, Echo Partner"));
    QCOMPARE(devices->itemText(1), QStringLiteral("00:0b:ce:05:66:a1, 000104, File Sink"));

    // An SPP link to the echo partner; a line of text comes back.
    devices->setCurrentIndex(0);
    click("sppConnect");
    QVERIFY(QTest::qWaitFor([&] { return app.spp_state == kSppIdle; }, kStepTimeoutMs));
    QVERIFY(Find<QToolButton>(dialog, "SPPLED")->isEnabled());
    auto* data = Find<QLineEdit>(dialog, "sppData");
    data->setFocus();
    QTest::keyClicks(data, QStringLiteral("hello module"));
    QTest::keyClick(data, Qt::Key_Return);  // "Send" is the default while the edit has the focus
    QVERIFY(QTest::qWaitFor(
        [&] { return StatusHas(dialog, "Incoming Data, LP:01 Data: hello module"); },
        kStepTimeoutMs));
    click("sppConnect");
    QVERIFY(QTest::qWaitFor([&] { return !app.port_open[1]; }, kStepTimeoutMs));

    // A file through "SPP Send File" to the sink.
    devices->setCurrentIndex(1);
    click("sppConnect");
    QVERIFY(QTest::qWaitFor([&] { return app.spp_state == kSppIdle; }, kStepTimeoutMs));
    std::vector<uint8_t> file(5000);
    for (std::size_t i = 0; i < file.size(); ++i) file[i] = static_cast<uint8_t>(i * 31 + 7);
    const std::string path = dir.filePath(QStringLiteral("send.bin")).toStdString();
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(file.data()),
               static_cast<std::streamsize>(file.size()));
    dialogs.QueueFileName(path);
    dialogs.QueueAnswer(platform::Answer::kYes);
    bool completed = false;
    QTimer::singleShot(0, [&] {
      auto* window = qobject_cast<SendFileDialog*>(QApplication::activeModalWidget());
      if (window == nullptr) return;
      auto* start = Find<QPushButton>(*window, "start");
      QTest::mouseClick(start, Qt::LeftButton);
      completed = QTest::qWaitFor([&] { return start->text() == QStringLiteral("Complete"); },
                                  kStepTimeoutMs);
      if (completed) {
        QTest::mouseClick(start, Qt::LeftButton);
      } else {
        window->reject();
      }
    });
    click("fileSend");
    QVERIFY(completed);
    QVERIFY(QApplication::activeModalWidget() == nullptr);
    click("sppConnect");
    QVERIFY(QTest::qWaitFor([&] { return !app.port_open[1]; }, kStepTimeoutMs));
    QVERIFY(QTest::qWaitFor([&] { return ReadAll(sink).size() == file.size(); }, kStepTimeoutMs));
    QCOMPARE(ReadAll(sink), file);

    app.Disconnect();
  }
};

}  // namespace tarvo::smart

QTEST_MAIN(tarvo::smart::PanelE2eTest)
#include "panel_e2e_test.moc"
