// The tool windows' wiring on real widgets: what the user does reaches the tool's core, and what
// the core does shows. The tools' rules themselves are tested with their cores.

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <fstream>

#include "platform/fakes/fake_clock.h"
#include "platform/fakes/fake_user_dialogs.h"
#include "proto/frame.h"
#include "tests/support/hex.h"
#include "tests/vezazodir/tools/patch_builder.h"
#include "vezazodir/gui/eeprom_form.h"
#include "vezazodir/gui/file_sender_form.h"
#include "vezazodir/gui/patch_form.h"
#include "vezazodir/gui/sdp_page_form.h"
#include "vezazodir/gui/sdp_wizard_form.h"

namespace tarvo::vezazodir {
namespace {

using Frames = std::vector<std::vector<uint8_t>>;

SendPacketFunction Recorder(Frames& frames) {
  return [&frames](std::span<const uint8_t> frame) {
    frames.emplace_back(frame.begin(), frame.end());
    return true;
  };
}

QString WriteFile(const QTemporaryDir& dir, const char* name, const std::vector<uint8_t>& bytes) {
  const QString path = dir.filePath(QLatin1String(name));
  std::ofstream(path.toStdString(), std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
  return path;
}

std::vector<uint8_t> Payload(const std::vector<uint8_t>& frame) {
  const auto parsed = proto::ParseFrame(frame);
  if (!parsed) return {};
  return {parsed->payload.begin(), parsed->payload.end()};
}

}  // namespace

class ToolFormsTest : public QObject {
  Q_OBJECT

 private slots:
  void patchWindowListsTheFileAndGoSendsTheGlobalMetaData() {
    QTemporaryDir dir;
    testing::TestPatch patch;
    patch.segments.push_back({1, 0x1000, 0x2000, testing::Code(4)});
    const auto file = testing::BuildPatchFile(patch);
    const QString path = WriteFile(dir, "p.rpf", file);

    Frames sent;
    platform::FakeClock clock;
    platform::FakeUserDialogs dialogs;
    TPatchForm form(Recorder(sent), clock, dialogs);
    QVERIFY(form.ShowFile(path.toStdString()));
    QVERIFY(form.isVisible());
    QCOMPARE(form.windowTitle(), QStringLiteral("Firmware Patch"));
    const QString text = form.statusArea().toPlainText();
    QVERIFY(text.startsWith(QStringLiteral("PatchFile:           ") + path));
    QVERIFY(text.contains(QStringLiteral("test patch")));
    QVERIFY(text.contains(QStringLiteral("  CheckSum:            0x")));
    QCOMPARE(form.goButton().text(), QStringLiteral("&Go"));
    QCOMPARE(form.goButton().toolTip(), QStringLiteral("Down load the patch to the module"));
    QVERIFY(form.goButton().isDefault());

    QTest::mouseClick(&form.goButton(), Qt::LeftButton);
    QCOMPARE(sent.size(), std::size_t{1});
    // PatchSize, FormatRev, NumSegs, then FWRev and FWPRev: the description is left out.
    std::vector<uint8_t> global(file.begin(), file.begin() + 8);
    global.insert(global.end(), file.begin() + 10 + 10, file.begin() + 10 + 10 + 8);
    QCOMPARE(Payload(sent[0]), global);
    QCOMPARE(form.download().state(), PatchState::kDownloading);

    // The module's confirms drive the rest; status 0 ends it with the message and the window goes.
    form.OnConfirm(1);
    QCOMPARE(sent.size(), std::size_t{2});
    form.OnConfirm(0);
    QVERIFY(!form.isVisible());
    QCOMPARE(dialogs.records().back(),
             platform::DialogRecord::Message("The patch is down loaded!", "TarvoVezazodir",
                                             platform::MessageIcon::kNone));
  }

  void patchWindowShowsControlCharactersOfTheDescriptionEscaped() {
    QTemporaryDir dir;
    testing::TestPatch patch;
    patch.description = "\x1b[2J\nCheckSum - OK";
    patch.segments.push_back({1, 0x1000, 0x2000, testing::Code(4)});
    const QString path = WriteFile(dir, "p.rpf", testing::BuildPatchFile(patch));
    Frames sent;
    platform::FakeClock clock;
    platform::FakeUserDialogs dialogs;
    TPatchForm form(Recorder(sent), clock, dialogs);
    QVERIFY(form.ShowFile(path.toStdString()));
    const QStringList lines = form.statusArea().toPlainText().split(QLatin1Char('\n'));
    QVERIFY(lines.contains(QStringLiteral("\\x1B[2J\\x0ACheckSum - OK")));
    QVERIFY(!form.statusArea().toPlainText().contains(QChar(0x1B)));
  }

  void patchWindowStaysHiddenForAFileThatFailsItsChecks() {
    QTemporaryDir dir;
    testing::TestPatch patch;
    patch.segments.push_back({1, 0x1000, 0x2000, testing::Code(4)});
    auto file = testing::BuildPatchFile(patch);
    file.back() ^= 0xFF;  // the CheckSum
    const QString path = WriteFile(dir, "bad.rpf", file);

    Frames sent;
    platform::FakeClock clock;
    platform::FakeUserDialogs dialogs;
    TPatchForm form(Recorder(sent), clock, dialogs);
    QVERIFY(!form.ShowFile(path.toStdString()));
    QVERIFY(!form.isVisible());
    QVERIFY(sent.empty());
    QCOMPARE(dialogs.records().back().text, "CRC error in patch file " + path.toStdString() + ".");
  }

  void patchWindowClosedByCancelIgnoresLaterConfirms() {
    QTemporaryDir dir;
    testing::TestPatch patch;
    patch.segments.push_back({1, 0x1000, 0x2000, testing::Code(4)});
    const QString path = WriteFile(dir, "p.rpf", testing::BuildPatchFile(patch));
    Frames sent;
    platform::FakeClock clock;
    platform::FakeUserDialogs dialogs;
    TPatchForm form(Recorder(sent), clock, dialogs);
    QVERIFY(form.ShowFile(path.toStdString()));
    QTest::mouseClick(&form.goButton(), Qt::LeftButton);
    QTest::mouseClick(&form.cancelButton(), Qt::LeftButton);
    QVERIFY(!form.isVisible());
    form.OnConfirm(1);
    QCOMPARE(sent.size(), std::size_t{1});
    QVERIFY(dialogs.records().empty());
  }

  void eepromWindowReadsWhenShownAndFillsLinesOnAConfirm() {
    Frames sent;
    platform::FakeClock clock;
    platform::FakeUserDialogs dialogs;
    TEepromForm form(Recorder(sent), clock, dialogs);
    QCOMPARE(form.windowTitle(), QStringLiteral("Eeprom"));
    QVERIFY(form.dumpArea().toPlainText().startsWith(QStringLiteral("0000 00 00")));
    form.show();
    QCOMPARE(sent.size(), std::size_t{1});
    QCOMPARE(sent[0], testing::Bytes("02 52 72 03 00 C7 00 00 F0 03"));
    QVERIFY(form.dumpArea().toPlainText().isEmpty());
    QVERIFY(!form.refreshButton().isEnabled());

    // Status 0, address 0, 240 bytes: 15 lines, the next request from 0x00F0.
    std::vector<uint8_t> confirm = {0x00, 0x00, 0x00, 0xF0};
    for (int i = 0; i < 240; ++i) confirm.push_back(static_cast<uint8_t>(i == 0 ? 0x41 : 0xB0));
    form.OnConfirm(confirm);
    const QStringList lines = form.dumpArea().toPlainText().split(QLatin1Char('\n'));
    QCOMPARE(lines.size(), 15);
    QVERIFY(lines[0].startsWith(QStringLiteral("0000 41 B0")));
    // An 8-bit code shows as the one character of that code: the column keeps 16 characters.
    QVERIFY(lines[0].endsWith(QStringLiteral("A") + QString(15, QChar(0xB0))));
    QVERIFY(lines[14].startsWith(QStringLiteral("00E0 ")));
    QCOMPARE(form.progressBar().value(), 240);
    QCOMPARE(sent.size(), std::size_t{2});
    QCOMPARE(sent[1], testing::Bytes("02 52 72 03 00 C7 F0 00 F0 03"));

    // No answer within a second: "Refresh" comes back, the lines stay.
    clock.Advance(platform::Millis{1000});
    QVERIFY(form.refreshButton().isEnabled());
    QCOMPARE(form.dumpArea().toPlainText().split(QLatin1Char('\n')).size(), 15);
    QTest::mouseClick(&form.refreshButton(), Qt::LeftButton);
    QCOMPARE(sent.size(), std::size_t{3});
    QVERIFY(form.dumpArea().toPlainText().isEmpty());
    QCOMPARE(form.progressBar().value(), 0);
    QTest::mouseClick(&form.closeButton(), Qt::LeftButton);
    QVERIFY(!form.isVisible());
    form.OnConfirm(confirm);
    QCOMPARE(sent.size(), std::size_t{3});
  }

  void fileSenderLabelsFollowTheCreditsAndTheClock() {
    QTemporaryDir dir;
    const QString path = WriteFile(dir, "data.bin", std::vector<uint8_t>(340 * 10, 0x5A));
    Frames sent;
    platform::FakeClock clock;
    platform::FakeUserDialogs dialogs;
    TFileSenderForm form(Recorder(sent), clock, clock, dialogs);
    QVERIFY(form.Start(path.toStdString()));
    QVERIFY(form.isVisible());
    QCOMPARE(form.windowModality(), Qt::ApplicationModal);
    // Four chunks at once: 1360 of 3400 bytes.
    QCOMPARE(sent.size(), std::size_t{4});
    QCOMPARE(form.windowTitle(), QStringLiteral("Sending File  40%"));
    QCOMPARE(form.progressBar().maximum(), 3400);
    QCOMPARE(form.progressBar().value(), 1360);
    QCOMPARE(form.rateLabel().text(), QStringLiteral("Transfer rate: 0 KByte/sec"));
    QCOMPARE(form.amountLabel().text(), QStringLiteral("( 0 bytes / ?? bytes )"));

    form.OnTxDone();
    QCOMPARE(sent.size(), std::size_t{5});
    QCOMPARE(form.windowTitle(), QStringLiteral("Sending File  50%"));

    clock.Advance(platform::Millis{2000});
    QCOMPARE(form.amountLabel().text(), QStringLiteral("( 1700 bytes / 3400 bytes )"));
    QCOMPARE(form.totalLabel().text(), QStringLiteral("Time Total: 0 min 04 sec"));
    QCOMPARE(form.remainingLabel().text(), QStringLiteral("Time Remaining: 0 min 02 sec"));

    for (int i = 0; i < 5; ++i) form.OnTxDone();
    QCOMPARE(sent.size(), std::size_t{10});
    QVERIFY(!form.isVisible());
    QCOMPARE(form.result(), int{QDialog::Accepted});
    QCOMPARE(dialogs.records().back().text, std::string("Overall transfer rate: 1 KByte/sec"));
    form.OnTxDone();
    QCOMPARE(sent.size(), std::size_t{10});
  }

  void fileSenderCancelStopsReading() {
    QTemporaryDir dir;
    const QString path = WriteFile(dir, "data.bin", std::vector<uint8_t>(340 * 10, 0x5A));
    Frames sent;
    platform::FakeClock clock;
    platform::FakeUserDialogs dialogs;
    TFileSenderForm form(Recorder(sent), clock, clock, dialogs);
    QVERIFY(form.Start(path.toStdString()));
    QCOMPARE(form.cancelButton().text(), QStringLiteral("&Cancel"));
    QTest::mouseClick(&form.cancelButton(), Qt::LeftButton);
    QVERIFY(!form.isVisible());
    QCOMPARE(form.result(), int{QDialog::Rejected});
    form.OnTxDone();
    QCOMPARE(sent.size(), std::size_t{4});
    QVERIFY(dialogs.records().empty());
  }

  void fileSenderRefusesAFileItCannotOpen() {
    QTemporaryDir dir;
    Frames sent;
    platform::FakeClock clock;
    platform::FakeUserDialogs dialogs;
    TFileSenderForm form(Recorder(sent), clock, clock, dialogs);
    QVERIFY(!form.Start(dir.filePath(QStringLiteral("missing.bin")).toStdString()));
    QVERIFY(!form.isVisible());
    QCOMPARE(dialogs.records().back(),
             platform::DialogRecord::Message(
                 "Error reading file - file might be used by another program", "Error",
                 platform::MessageIcon::kError));
  }

  void sdpWizardNextOpensThePageAndCreateLoadsTheFrame() {
    QWidget main_window;
    platform::FakeUserDialogs dialogs;
    Frames loaded;
    TCreateSdpRecordForm wizard(
        dialogs, [&loaded](std::span<const uint8_t> f) { loaded.emplace_back(f.begin(), f.end()); },
        &main_window);
    wizard.show();
    QCOMPARE(wizard.windowTitle(), QStringLiteral("Create SDP Record"));
    QVERIFY(wizard.entryButton(1).isChecked());  // "Headset"
    QVERIFY(!wizard.entryButton(11).isEnabled());
    QCOMPARE(wizard.entryButton(0).text(), QStringLiteral("Serial Port"));

    wizard.entryButton(0).click();
    QTest::mouseClick(&wizard.nextButton(), Qt::LeftButton);
    QVERIFY(!wizard.isVisible());
    TGenericSdpForm* page = wizard.pageForm(SdpProfile::kSerialPort);
    QVERIFY(page != nullptr);
    QVERIFY(page->isVisible());
    QCOMPARE(page->windowTitle(), QStringLiteral("GenericSdpForm"));
    QCOMPARE(page->nameBox().text(), QStringLiteral("COM1"));
    QCOMPARE(page->portBox().currentText(), QStringLiteral("1"));
    QCOMPARE(page->portBox().count(), 30);
    for (std::size_t i = 0; i < 4; ++i) QVERIFY(page->securityBox(i).isChecked());
    QVERIFY(page->createButton().isDefault());

    page->portBox().setEditText(QStringLiteral("30"));
    page->nameBox().setText(QStringLiteral("AB"));
    QTest::mouseClick(&page->createButton(), Qt::LeftButton);
    QVERIFY(page->isVisible());  // the page stays for further records
    QCOMPARE(loaded.size(), std::size_t{1});
    QCOMPARE(loaded[0].size(), std::size_t{2 + 79});
    QCOMPARE(std::vector<uint8_t>(loaded[0].begin() + 6, loaded[0].begin() + 9),
             testing::Bytes("1E 22 44"));

    // A refused port: the message, nothing loaded.
    page->portBox().setEditText(QStringLiteral("31"));
    QTest::mouseClick(&page->createButton(), Qt::LeftButton);
    QCOMPARE(loaded.size(), std::size_t{1});
    QCOMPARE(dialogs.records().back().text,
             std::string("Invalid Local Port Number. The valid range is 1-30."));

    // Back and forth keeps the page's settings.
    QTest::mouseClick(&page->backButton(), Qt::LeftButton);
    QVERIFY(!page->isVisible());
    QVERIFY(wizard.isVisible());
    QTest::mouseClick(&wizard.nextButton(), Qt::LeftButton);
    QCOMPARE(wizard.pageForm(SdpProfile::kSerialPort), page);
    QCOMPARE(page->portBox().currentText(), QStringLiteral("31"));
    QTest::keyClick(page, Qt::Key_Escape);
    QVERIFY(wizard.isVisible());
    QVERIFY(!page->isVisible());
  }

  void sdpPagesShowTheirProfilesBoxes() {
    platform::FakeUserDialogs dialogs;
    Frames loaded;
    SdpPage model(SdpProfile::kHandsfreeGateway);
    TGenericSdpForm page(model, dialogs, [&loaded](std::span<const uint8_t> f) {
      loaded.emplace_back(f.begin(), f.end());
    });
    QCOMPARE(page.windowTitle(), QStringLiteral("Create Gateway Service Record"));
    QVERIFY(page.radioFirst() != nullptr);
    QCOMPARE(page.radioFirst()->text(), QStringLiteral("Ability to reject a call"));
    QVERIFY(page.radioFirst()->isChecked());
    QCOMPARE(page.optionCount(), std::size_t{5});
    QCOMPARE(page.optionBox(0).text(), QStringLiteral("Three-way calling"));
    QVERIFY(page.optionBox(0).isChecked());
    QVERIFY(!page.optionBox(1).isChecked());
    page.optionBox(1).setChecked(true);
    QVERIFY(model.OptionChecked(1));
    page.Create();
    QCOMPARE(loaded.size(), std::size_t{1});
    // The reject-call choice, then the features bits: three-way, EC/NR and in-band ring.
    const auto tail = testing::Bytes("01 03 08 01 11 03 09 0B 00 03");
    QVERIFY(loaded[0].size() > tail.size());
    QCOMPARE(std::vector<uint8_t>(loaded[0].end() - static_cast<std::ptrdiff_t>(tail.size()),
                                  loaded[0].end()),
             tail);
  }
};

}  // namespace tarvo::vezazodir

QTEST_MAIN(tarvo::vezazodir::ToolFormsTest)
#include "tool_forms_test.moc"
