// The panel dialog against the real controller and panel core on a fake clock, with the port
// closed: buttons reach the controller's precondition messages, Enter runs the default button the
// controller names, and every control carries an accessible name.

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include "platform/fakes/fake_clock.h"
#include "platform/fakes/fake_user_dialogs.h"
#include "smart/gui/panel_dialog.h"
#include "smart/ui/panel_controller.h"

namespace tarvo::smart {

class PanelDialogTest : public QObject {
  Q_OBJECT

  struct Panel {
    platform::FakeClock clock;
    platform::FakeUserDialogs dialogs;
    PanelApp app{clock, clock, dialogs};
    PanelController controller{app, clock};
    PanelDialog dialog{controller};
    Panel() { dialog.show(); }
    QPushButton* Button(const char* name) { return dialog.findChild<QPushButton*>(name); }
    QLineEdit* Edit(const char* name) { return dialog.findChild<QLineEdit*>(name); }
  };

 private slots:
  void buttonsShowThePreconditionMessages_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("caption");
    QTest::newRow("inquiry") << "inquiry" << QString::fromUtf8(kNoLocalDevice) << "";
    QTest::newRow("get-names") << "getNames" << QString::fromUtf8(kNoLocalDevice) << "";
    QTest::newRow("spp-send") << "sppSend" << QString::fromUtf8(kNoSppConnection) << "";
    QTest::newRow("transparent") << "transparent" << QString::fromUtf8(kNoLocalDeviceTransparent)
                                 << QString::fromUtf8(kUartConnectionCaption);
    QTest::newRow("about") << "about"
                           << "TVprof Version 1.0"
                           << "Info über TVprof";
  }
  void buttonsShowThePreconditionMessages() {
    QFETCH(QString, button);
    QFETCH(QString, text);
    QFETCH(QString, caption);
    Panel panel;
    QPushButton* pushed = panel.Button(button.toLatin1().constData());
    QVERIFY(pushed != nullptr);
    QTest::mouseClick(pushed, Qt::LeftButton);
    const auto& records = panel.dialogs.records();
    QVERIFY(!records.empty());
    QCOMPARE(QString::fromStdString(records.back().text), text);
    QCOMPARE(QString::fromStdString(records.back().caption), caption);
  }

  void enterRunsTheDefaultButtonOfTheFocusedEdit_data() {
    QTest::addColumn<QString>("edit");
    QTest::addColumn<QString>("button");
    QTest::newRow("address") << "address"
                             << "setBdAddr";
    QTest::newRow("name") << "name"
                          << "setName";
    QTest::newRow("pin") << "pin"
                         << "setPin";
    QTest::newRow("spp-data") << "sppData"
                              << "sppSend";
  }
  void enterRunsTheDefaultButtonOfTheFocusedEdit() {
    QFETCH(QString, edit);
    QFETCH(QString, button);
    Panel panel;
    QVERIFY(QTest::qWaitForWindowExposed(&panel.dialog));
    QCOMPARE(panel.dialog.DefaultPushButton(), panel.Button("close"));
    QLineEdit* line = panel.Edit(edit.toLatin1().constData());
    panel.dialog.activateWindow();
    line->setFocus();
    QCoreApplication::processEvents();
    QCOMPARE(panel.dialog.DefaultPushButton(), panel.Button(button.toLatin1().constData()));
    QVERIFY(panel.Button(button.toLatin1().constData())->isDefault());
    int clicks = 0;
    connect(panel.Button(button.toLatin1().constData()), &QPushButton::clicked, this,
            [&clicks] { ++clicks; });
    QTest::keyClick(line, Qt::Key_Return);
    QCOMPARE(clicks, 1);
  }

  void choosingAPortMakesConnectTheDefault() {
    Panel panel;
    panel.dialog.findChild<QComboBox*>("comPort")->setCurrentIndex(3);
    QCOMPARE(panel.dialog.DefaultPushButton(), panel.Button("connect"));
    QCOMPARE(panel.controller.controls().com_port, 3);
  }

  void everyControlHasAnAccessibleName() {
    Panel panel;
    for (QWidget* widget : panel.dialog.findChildren<QWidget*>()) {
      const bool control = qobject_cast<QAbstractButton*>(widget) != nullptr ||
                           qobject_cast<QComboBox*>(widget) != nullptr ||
                           qobject_cast<QListWidget*>(widget) != nullptr ||
                           (qobject_cast<QLineEdit*>(widget) != nullptr &&
                            qobject_cast<QComboBox*>(widget->parentWidget()) == nullptr);
      if (!control) continue;
      QVERIFY2(!widget->accessibleName().isEmpty(), qPrintable(widget->objectName()));
      if (auto* button = qobject_cast<QPushButton*>(widget); button && button->text() != "?") {
        QCOMPARE(widget->accessibleName(), button->text().remove('&'));
      }
    }
  }

  void closeAsksAndStaysOpenOnNo() {
    Panel panel;
    panel.dialogs.QueueAnswer(platform::Answer::kNo);
    QTest::mouseClick(panel.Button("close"), Qt::LeftButton);
    QVERIFY(panel.dialog.isVisible());
    QCOMPARE(QString::fromStdString(panel.dialogs.records().back().text),
             QString::fromUtf8(kAskClose));
    panel.dialogs.QueueAnswer(platform::Answer::kYes);
    QTest::mouseClick(panel.Button("close"), Qt::LeftButton);
    QVERIFY(!panel.dialog.isVisible());
  }
};

}  // namespace tarvo::smart

QTEST_MAIN(tarvo::smart::PanelDialogTest)
#include "panel_dialog_test.moc"
