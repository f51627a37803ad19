// The tool windows from the workbench's menus, against a module played on a pty: the requests reach
// the line through the main window's SendPacket, and the module's confirms and finished writes
// come back to the tool through the main window.

#include <QAction>
#include <QApplication>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <fstream>

#include "proto/frame.h"
#include "tests/gui/gui_test_support.h"
#include "tests/support/hex.h"
#include "tests/vezazodir/tools/patch_builder.h"
#include "vezazodir/gui/eeprom_form.h"
#include "vezazodir/gui/file_sender_form.h"
#include "vezazodir/gui/patch_form.h"
#include "vezazodir/gui/sdp_page_form.h"
#include "vezazodir/gui/sdp_wizard_form.h"
#include "vezazodir/gui/send_string_box.h"
#include "vezazodir/gui/traffic_log_view.h"

namespace tarvo::vezazodir {

using testing::Workbench;

namespace {

QAction* MenuAction(QWidget& owner, const char* name) {
  return owner.findChild<QAction*>(QLatin1String(name));
}

std::string WriteFile(Workbench& bench, const char* name, const std::vector<uint8_t>& bytes) {
  const std::string path = bench.WorkingFile(QLatin1String(name)).toStdString();
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
  return path;
}

}  // namespace

class ToolMenusTest : public QObject {
  Q_OBJECT

 private slots:
  void toolItemsAreEnabled() {
    Workbench bench;
    QVERIFY(bench.started());
    for (const char* name : {"CreateServiceRecord1", "ROMPatch1", "ViewEeprom1"}) {
      QVERIFY2(MenuAction(bench.form(), name)->isEnabled(), name);
    }
    QVERIFY(MenuAction(bench.form().logView(), "Sendbinaryfile")->isEnabled());
  }

  void eepromReadGoesThroughTheLine() {
    Workbench bench;
    QVERIFY(bench.started());
    MenuAction(bench.form(), "ViewEeprom1")->trigger();
    TEepromForm& form = bench.form().eepromForm();
    QVERIFY(form.isVisible());
    QCOMPARE(bench.ModuleReads(10), ::tarvo::testing::Bytes("02 52 72 03 00 C7 00 00 F0 03"));

    std::vector<uint8_t> payload = {0x00, 0x00, 0x00, 0xF0};
    payload.resize(payload.size() + 240, 0x41);
    QVERIFY(bench.ModuleSends(proto::MakeFrame(0x43, 0x72, payload)));
    // The next request shows the confirm reached the window.
    QCOMPARE(bench.ModuleReads(10), ::tarvo::testing::Bytes("02 52 72 03 00 C7 F0 00 F0 03"));
    QCOMPARE(form.dumpArea().toPlainText().split(QLatin1Char('\n')).size(), 15);
    QTest::mouseClick(&form.closeButton(), Qt::LeftButton);
    QVERIFY(!form.isVisible());
  }

  void patchDownloadGoesThroughTheLine() {
    Workbench bench;
    QVERIFY(bench.started());
    ::tarvo::testing::TestPatch patch;
    patch.segments.push_back({1, 0x1000, 0x2000, ::tarvo::testing::Code(4)});
    const std::string path = WriteFile(bench, "p.rpf", ::tarvo::testing::BuildPatchFile(patch));
    bench.dialogs().QueueFileName(path);
    MenuAction(bench.form(), "ROMPatch1")->trigger();
    TPatchForm& form = bench.form().patchForm();
    QVERIFY(form.isVisible());
    QTest::mouseClick(&form.goButton(), Qt::LeftButton);
    QCOMPARE(bench.ModuleReads(23).size(), std::size_t{23});  // the global meta data
    QVERIFY(bench.ModuleSends(proto::MakeFrame(0x43, 0x47, ::tarvo::testing::Bytes("00"))));
    QVERIFY(QTest::qWaitFor([&form] { return !form.isVisible(); }, 3000));
    QCOMPARE(bench.dialogs().records().back().text, std::string("The patch is down loaded!"));
  }

  void fileSenderIsPacedByFinishedWrites() {
    Workbench bench;
    QVERIFY(bench.started());
    std::vector<uint8_t> data(340 * 5 + 7);
    for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 13);
    bench.dialogs().QueueFileName(WriteFile(bench, "data.bin", data));
    MenuAction(bench.form().logView(), "Sendbinaryfile")->trigger();
    // Four chunks at once; the rest only after the line reported writes finished.
    QCOMPARE(bench.ModuleReads(data.size(), 10000), data);
    TFileSenderForm& form = bench.form().fileSenderForm();
    QVERIFY(QTest::qWaitFor([&form] { return !form.isVisible(); }, 3000));
    QCOMPARE(form.result(), int{QDialog::Accepted});
    QVERIFY(bench.dialogs().records().back().text.starts_with("Overall transfer rate: "));
  }

  void serviceRecordLandsInTheEditor() {
    Workbench bench;
    QVERIFY(bench.started());
    MenuAction(bench.form(), "CreateServiceRecord1")->trigger();
    TCreateSdpRecordForm& wizard = bench.form().sdpWizardForm();
    QVERIFY(wizard.isVisible());
    QTest::mouseClick(&wizard.nextButton(), Qt::LeftButton);
    TGenericSdpForm* page = wizard.pageForm(SdpProfile::kHeadset);
    QVERIFY(page != nullptr && page->isVisible());
    QTest::mouseClick(&page->createButton(), Qt::LeftButton);
    PacketEditor& editor = bench.form().app().editor();
    // Headset, "Headset" (7 characters), remote volume box: 79 + 7 + 5 + the second class UUID.
    const int length = editor.PacketLength();
    QVERIFY(length > 80);
    QCOMPARE(editor.Text(0, 0), std::string("02"));
    QCOMPARE(editor.Text(2, 0), std::string("31"));
    // "Calc checksum and length" ran: the payload length is the frame less its 7 framing bytes.
    QCOMPARE(std::stoi(editor.Text(3, 0), nullptr, 16), length - 7);
    QVERIFY(editor.SendEnabled());
    QVERIFY(bench.form().sendStringBox().sendButton().isEnabled());
  }
};

}  // namespace tarvo::vezazodir

QTEST_MAIN(tarvo::vezazodir::ToolMenusTest)
#include "tool_menus_test.moc"
