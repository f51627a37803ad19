// The workbench's wiring on real widgets: what the user does reaches the core, and what the core
// does shows. The rules themselves are tested in the core.

#include <QAction>
#include <QApplication>
#include <QDropEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include "tests/gui/gui_test_support.h"
#include "tests/support/hex.h"
#include "vezazodir/defs/definition_listing.h"
#include "vezazodir/gui/about_box.h"
#include "vezazodir/gui/command_tree_model.h"
#include "vezazodir/gui/command_tree_view.h"
#include "vezazodir/gui/config_form.h"
#include "vezazodir/gui/definition_form.h"
#include "vezazodir/gui/packet_editor_grid.h"
#include "vezazodir/gui/send_string_box.h"
#include "vezazodir/gui/traffic_log_model.h"
#include "vezazodir/gui/traffic_log_view.h"
#include "vezazodir/main/program_version.h"

namespace tarvo::vezazodir {

using platform::Answer;
using platform::DialogRecord;
using platform::MessageIcon;
using testing::Workbench;
using testing::WorkbenchSetup;

namespace {

PacketEditorGrid& Grid(Workbench& bench) {
  return bench.form().sendStringBox().grid();
}

void FocusCell(Workbench& bench, int column, int row) {
  PacketEditorGrid& grid = Grid(bench);
  grid.setFocus();
  grid.setCurrentIndex(grid.model()->index(row, column));
}

QPoint ItemCentre(CommandTreeView& tree, const std::string& name) {
  for (DirectoryItem* item : tree.treeModel().directory().tree().Items()) {
    if (item->name() == name) return tree.visualRect(tree.treeModel().IndexOf(item)).center();
  }
  return {};
}

// As the mouse does it: the first click selects, the second press comes as a double click.
void DoubleClick(CommandTreeView& tree, const std::string& name) {
  QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, ItemCentre(tree, name));
  QTest::mouseDClick(tree.viewport(), Qt::LeftButton, {}, ItemCentre(tree, name));
}

QAction* MenuAction(QWidget& owner, const char* name) {
  return owner.findChild<QAction*>(QLatin1String(name));
}

}  // namespace

class MainFormTest : public QObject {
  Q_OBJECT

 private slots:
  void typedKeysFillBytes_data() {
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("hex");
    QTest::addColumn<int>("cursor_column");
    QTest::newRow("two-digits-fill-a-byte-and-step-on") << 0 << "02"
                                                        << "02" << 1;
    QTest::newRow("lower-case-kept-as-typed") << 0 << "5a"
                                              << "5a" << 1;
    QTest::newRow("letter-outside-hex-dropped") << 0 << "0g2"
                                                << "02" << 1;
    QTest::newRow("one-digit-waits") << 0 << "0"
                                     << "0" << 0;
    QTest::newRow("character-row-fills-the-hex-row") << 1 << "a"
                                                     << "61" << 1;
  }

  void typedKeysFillBytes() {
    QFETCH(int, row);
    QFETCH(QString, keys);
    QFETCH(QString, hex);
    QFETCH(int, cursor_column);
    Workbench bench;
    QVERIFY(bench.started());
    FocusCell(bench, 0, row);
    testing::TypeKeys(keys);
    PacketEditor& editor = bench.form().app().editor();
    QCOMPARE(QString::fromStdString(editor.Text(0, kHexRow)), hex);
    QCOMPARE(editor.CursorColumn(), cursor_column);
    QCOMPARE(Grid(bench).currentIndex().column(), cursor_column);
    QCOMPARE(bench.form().sendStringBox().sendButton().isEnabled(), hex.size() == 2);
  }

  // A refusal inside a cell editor: its message must wait until the editor's key press is over,
  // for the box takes the focus and its event loop deletes the editor.
  void refusedCellEntryIsReportedFromTheEventLoop_data() {
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("clipboard");  // pasted after F2 instead of typing when not empty
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("column");
    const QString hex_only = QStringLiteral("Use hex characters only: 0 - 9 , A - F");
    QTest::newRow("point-then-digit") << ".1"
                                      << "" << hex_only << 0;
    QTest::newRow("digit-then-point") << "1."
                                      << "" << hex_only << 0;
    QTest::newRow("after-two-bytes") << "0252.1"
                                     << "" << hex_only << 2;
    QTest::newRow("paste-not-hex")
        << ""
        << "zz"
        << "The clipboard does not contain text of ASCII hex chars!" << 0;
    QTest::newRow("paste-digit-and-letter")
        << ""
        << "0g"
        << "The clipboard does not contain text of ASCII hex chars!" << 0;
    QTest::newRow("paste-odd-length")
        << ""
        << "025"
        << "The clipboard does not contain text with equal number of ASCII hex chars!" << 0;
  }

  void refusedCellEntryIsReportedFromTheEventLoop() {
    QFETCH(QString, keys);
    QFETCH(QString, clipboard);
    QFETCH(QString, message);
    QFETCH(int, column);
    Workbench bench;
    QVERIFY(bench.started());
    bool in_key = false;
    bool shown_in_key = false;
    bench.SetMessageHook([&] {
      shown_in_key = shown_in_key || in_key;
      // What the box does to the editor: takes the focus, and deletes it in its event loop.
      if (QWidget* focus = QApplication::focusWidget()) focus->clearFocus();
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    });
    const auto press = [&](QWidget* target, auto key, Qt::KeyboardModifiers modifiers = {}) {
      in_key = true;
      QTest::keyClick(target, key, modifiers);
      in_key = false;
    };
    FocusCell(bench, 0, kHexRow);
    bench.dialogs().Clear();
    if (clipboard.isEmpty()) {
      for (const QChar c : keys) press(QApplication::focusWidget(), c.toLatin1());
    } else {
      bench.clipboard().SetText(clipboard.toStdString());
      press(&Grid(bench), Qt::Key_F2);
      QVERIFY(qobject_cast<QLineEdit*>(QApplication::focusWidget()) != nullptr);
      press(QApplication::focusWidget(), Qt::Key_V, Qt::ControlModifier);
    }
    QTRY_COMPARE(bench.dialogs().records().size(), std::size_t{1});
    QVERIFY(!shown_in_key);
    const DialogRecord& shown = bench.dialogs().records().front();
    QCOMPARE(QString::fromStdString(shown.text), message);
    PacketEditor& editor = bench.form().app().editor();
    QCOMPARE(editor.Text(column, kHexRow), std::string());
    // The program goes on: the cell takes a byte again.
    FocusCell(bench, column, kHexRow);
    testing::TypeKeys(QStringLiteral("41"));
    QCOMPARE(editor.Text(column, kHexRow), std::string("41"));
  }

  void aLostPortClosesItselfAndSaysSo() {
    Workbench bench;
    QVERIFY(bench.started());
    QVERIFY(bench.form().app().port().UartIsOpen());
    bench.dialogs().Clear();
    bench.ModuleGoesAway();
    QTRY_COMPARE(bench.form().statusPanel().text(), QStringLiteral("UART closed"));
    QVERIFY(!bench.form().app().port().UartIsOpen());
    QCOMPARE(bench.dialogs().records().size(), std::size_t{1});
    const DialogRecord& shown = bench.dialogs().records().front();
    QVERIFY(
        QString::fromStdString(shown.text).startsWith(QStringLiteral("UART closed: /dev/pts/")));
    QCOMPARE(shown.caption, std::string("Transport error"));
    QCOMPARE(shown.icon, MessageIcon::kError);
    // The configuration form's OK can open a port again.
    QVERIFY(!bench.form().app().ApplyUartSettings());
    QCOMPARE(bench.form().statusPanel().text(), QStringLiteral("UART ERROR COM9"));
  }

  void leavingTheGridReportsASingleDigit() {
    Workbench bench;
    QVERIFY(bench.started());
    FocusCell(bench, 0, kHexRow);
    testing::TypeKeys(QStringLiteral("02"));
    testing::TypeKeys(QStringLiteral("5"));
    bench.dialogs().Clear();
    bench.form().commandTree().setFocus();
    QCOMPARE(bench.dialogs().records(),
             std::vector<DialogRecord>{DialogRecord::Message(
                 "Wrong value detected in cell 2", kApplicationTitle, MessageIcon::kNone)});
    QCOMPARE(Grid(bench).currentIndex().column(), 1);
  }

  void pasteFillsBytesFromTheCursor() {
    Workbench bench;
    QVERIFY(bench.started());
    FocusCell(bench, 0, kHexRow);
    bench.clipboard().SetText("0252");
    QTest::keyClick(&Grid(bench), Qt::Key_V, Qt::ControlModifier);
    PacketEditor& editor = bench.form().app().editor();
    QCOMPARE(editor.PacketLength(), 2);
    QCOMPARE(editor.Text(1, kHexRow), std::string("52"));
    QCOMPARE(editor.Text(1, kCharRow), std::string("R"));

    // The context menu's "Paste" does the same, and refusals come as messages.
    bench.clipboard().SetText("025");
    bench.dialogs().Clear();
    MenuAction(Grid(bench), "Paste1")->trigger();
    QCOMPARE(bench.dialogs().records().size(), std::size_t{1});
    QCOMPARE(bench.dialogs().records().front().caption, std::string("Info"));
    QCOMPARE(editor.PacketLength(), 2);
  }

  void sendWithThePortClosedShowsItsMessage() {
    WorkbenchSetup setup;
    setup.port_exists = false;
    Workbench bench(setup);
    QVERIFY(bench.started());
    QCOMPARE(bench.form().statusPanel().text(), QStringLiteral("UART ERROR COM9"));
    CommandTreeView& tree = bench.form().commandTree();
    QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, ItemCentre(tree, "Reset"));
    QPushButton& send = bench.form().sendStringBox().sendButton();
    QVERIFY(send.isEnabled());
    bench.dialogs().Clear();
    QTest::mouseClick(&send, Qt::LeftButton);
    QCOMPARE(bench.dialogs().records(),
             std::vector<DialogRecord>{DialogRecord::Message(
                 "Could not send packet\nCOM port not open", "Error", MessageIcon::kError)});
  }

  void doubleClickSendsTheCommand() {
    Workbench bench;
    QVERIFY(bench.started());
    QCOMPARE(bench.form().statusPanel().text(), QStringLiteral("UART COM9    115200Bps"));
    CommandTreeView& tree = bench.form().commandTree();
    DoubleClick(tree, "Read name");
    QCOMPARE(bench.ModuleReads(7), tarvo::testing::Bytes("02 52 00 00 00 52 03"));
    // A double click on a folder sends nothing.
    DoubleClick(tree, "Setup");
    QVERIFY(bench.ModuleReads(1, 300).empty());
    QVERIFY(!bench.form().sendStringBox().sendButton().isEnabled());
  }

  void dropCountsOnTheLabelOnly_data() {
    QTest::addColumn<bool>("on_label");
    QTest::addColumn<QString>("top_level_after");
    QTest::newRow("on-the-label-moves-before-the-target") << true << "Setup,Reset";
    QTest::newRow("right-of-the-label-does-nothing") << false << "Reset,Setup";
  }

  void dropCountsOnTheLabelOnly() {
    QFETCH(bool, on_label);
    QFETCH(QString, top_level_after);
    Workbench bench;
    QVERIFY(bench.started());
    CommandTreeView& tree = bench.form().commandTree();
    CommandTreeModel& model = tree.treeModel();
    const CommandTree& items = model.directory().tree();
    const QModelIndex setup = model.IndexOf(items.Top(1));
    const QRect target = tree.visualRect(model.IndexOf(items.Top(0)));
    const QPoint at = on_label ? target.center() - QPoint(target.width() / 2 - 30, 0)
                               : QPoint(tree.viewport()->width() - 3, target.center().y());
    std::unique_ptr<QMimeData> data(model.mimeData({setup}));
    QDragEnterEvent enter(at, Qt::MoveAction, data.get(), Qt::LeftButton, {});
    QApplication::sendEvent(tree.viewport(), &enter);
    QDragMoveEvent move(at, Qt::MoveAction, data.get(), Qt::LeftButton, {});
    QApplication::sendEvent(tree.viewport(), &move);
    QCOMPARE(move.isAccepted(), on_label);
    QDropEvent drop(at, Qt::MoveAction, data.get(), Qt::LeftButton, {});
    QApplication::sendEvent(tree.viewport(), &drop);
    QStringList names;
    for (std::size_t i = 0; i < items.TopCount(); ++i) {
      names << QString::fromStdString(items.Top(i)->name());
    }
    QCOMPARE(names.join(','), top_level_after);
    if (on_label) bench.dialogs().QueueAnswer(Answer::kNo);  // "Save changes to Commands?"
  }

  void treeSelectionFollowsTheDirectoryRules() {
    Workbench bench;
    QVERIFY(bench.started());
    CommandTreeView& tree = bench.form().commandTree();
    CommandDirectory& directory = bench.form().app().directory();

    // A right click selects the item under the mouse, so the context menu acts on it.
    QTest::mouseClick(tree.viewport(), Qt::RightButton, {}, ItemCentre(tree, "Setup"));
    QVERIFY(directory.Selected() != nullptr);
    QCOMPARE(directory.Selected()->name(), std::string("Setup"));

    // "Save bytes as command" on a folder: the new command goes into it and becomes the selection.
    FocusCell(bench, 0, kHexRow);
    testing::TypeKeys(QStringLiteral("0252"));
    bench.dialogs().QueueText("Two bytes");
    QTest::mouseClick(bench.form().findChild<QPushButton*>(QStringLiteral("Button3")),
                      Qt::LeftButton);
    QCOMPARE(directory.Selected()->name(), std::string("Two bytes"));
    QCOMPARE(tree.treeModel().ItemOf(tree.currentIndex()), directory.Selected());
    QCOMPARE(tree.selectionModel()->selectedIndexes().size(), 1);

    // "Delete" of the selected command: the tree and the view lose it together.
    bench.dialogs().QueueAnswer(Answer::kYes);
    MenuAction(tree, "Delete1")->trigger();
    QCOMPARE(tree.treeModel().rowCount(tree.treeModel().IndexOf(directory.tree().Top(1))), 1);
    QVERIFY(directory.Selected() == nullptr ||
            tree.treeModel().ItemOf(tree.currentIndex()) == directory.Selected());
    bench.dialogs().QueueAnswer(Answer::kNo);  // "Save changes to Commands?"
  }

  void receivedFramesShowInTheLog() {
    Workbench bench;
    QVERIFY(bench.started());
    QVERIFY(bench.ModuleSends(tarvo::testing::Bytes("41 42")));
    TrafficLogView& log = bench.form().logView();
    QTRY_COMPARE(log.model()->rowCount(), 1);
    QCOMPARE(log.model()->index(0, 0).data().toString(), QStringLiteral("Rx(RAW):  41,42"));
  }

  void messageDuringADrainDoesNotStartAnother() {
    Workbench bench;
    QVERIFY(bench.started());
    // Every write to the ASCII log fails: its first line brings up "Could not write to log file".
    QVERIFY(QFile::link(QStringLiteral("/dev/full"),
                        bench.WorkingFile(QStringLiteral("TarvoVezazodir.log"))));
    QAction* ascii = MenuAction(bench.form().logView(), "SavelogtofileASCII");
    ascii->trigger();
    QVERIFY(ascii->isChecked());

    TrafficLog& log = bench.form().app().log();
    std::vector<std::size_t> lines_after_nested_loop;
    bench.SetMessageHook([&] {
      // What a modal box does while it is up: run the event loop. Meanwhile more items arrive.
      QVERIFY(bench.ModuleSends(
          tarvo::testing::Bytes("02 43 05 01 00 49 00 03  02 43 16 01 00 5A 00 03")));
      QTest::qWait(300);
      lines_after_nested_loop.push_back(log.size());
    });
    QVERIFY(bench.ModuleSends(tarvo::testing::Bytes("02 43 03 01 00 47 00 03")));
    QTRY_COMPARE(log.size(), std::size_t{3});
    QCOMPARE(lines_after_nested_loop, std::vector<std::size_t>{1});
    // The failed file was closed; its menu item shows that the next time the menu opens.
    bench.form().logView().RefreshChecks();
    QVERIFY(!ascii->isChecked());
  }

  void configFormReopensThePort() {
    Workbench bench;
    QVERIFY(bench.started());
    TConfigForm& config = bench.form().configForm();
    config.show();
    config.bpsEdit().setText(QStringLiteral("57600"));
    config.findChild<QRadioButton*>(QStringLiteral("RbHighLevel"))->setChecked(true);
    QTest::mouseClick(config.findChild<QPushButton*>(QStringLiteral("Button1")), Qt::LeftButton);
    QVERIFY(!config.isVisible());
    QCOMPARE(bench.form().statusPanel().text(), QStringLiteral("UART COM9    57600Bps"));
    QVERIFY(bench.form().app().port().UartIsOpen());
    QCOMPARE(bench.form().app().uart_settings().rts_mode, RtsMode::kHighLevelDriver);

    // Closing without "OK" keeps the choices but does not reopen.
    config.show();
    config.portEdit().setText(QStringLiteral("12"));
    config.reject();
    QCOMPARE(bench.form().app().uart_settings().port_text, std::string("12"));
    QCOMPARE(bench.form().statusPanel().text(), QStringLiteral("UART COM9    57600Bps"));
  }

  void configFormKeyFilterAndLeaveRules() {
    Workbench bench;
    QVERIFY(bench.started());
    TConfigForm& config = bench.form().configForm();
    config.show();
    QApplication::setActiveWindow(&config);
    QVERIFY(QTest::qWaitForWindowActive(&config));
    QLineEdit& speed = config.bpsEdit();
    speed.setFocus();
    speed.clear();
    QTest::keyClicks(&speed, QStringLiteral("9x6.0"));
    QCOMPARE(speed.text(), QStringLiteral("96.0"));
    speed.clear();
    config.portEdit().setFocus();
    QCOMPARE(speed.text(), QStringLiteral("9600"));
    config.reject();
  }

  void logKeysCopyLines() {
    Workbench bench;
    QVERIFY(bench.started());
    TrafficLog& core_log = bench.form().app().log();
    core_log.LogLine("first");
    core_log.LogLine("second");
    TrafficLogView& log = bench.form().logView();
    log.logModel().CatchUp();
    log.setFocus();
    log.setCurrentIndex(log.model()->index(1, 0));
    QTest::keyClick(&log, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(bench.clipboard().Text(), std::string("first"));
    QTest::keyClick(&log, Qt::Key_A, Qt::ControlModifier);
    QCOMPARE(bench.clipboard().Text(), std::string("second\r\nfirst\r\n"));
    // Typing does not move the selection.
    QTest::keyClick(&log, 's');
    QCOMPARE(log.currentIndex().row(), 1);
  }

  void logMenuSwitchesTheAsciiLogFile() {
    Workbench bench;
    QVERIFY(bench.started());
    bench.form().app().log().LogLine("before");
    QAction* ascii = MenuAction(bench.form().logView(), "SavelogtofileASCII");
    ascii->trigger();
    QVERIFY(ascii->isChecked());
    QVERIFY(bench.form().app().log().AsciiLogOn());
    bench.form().app().log().LogLine("after");
    QFile file(bench.WorkingFile(QStringLiteral("TarvoVezazodir.log")));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("before\r\nafter\r\n"));
  }

  void menusAndCaptions() {
    Workbench bench;
    QVERIFY(bench.started());
    const QString version = QString::fromStdString(VersionText(ProgramVersion()));
    QCOMPARE(bench.form().windowTitle(), QStringLiteral("Tarvo Vezazodir    Version: ") + version);
    QCOMPARE(bench.form().aboutBox().versionText(), version);
    QStringList menus;
    for (QAction* action : bench.form().menuBar()->actions()) menus << action->text();
    QCOMPARE(menus, (QStringList{"&File", "&Tools", "&Configuration", "&About"}));
    QStringList tools;
    for (QAction* action : bench.form().menuBar()->actions().at(1)->menu()->actions()) {
      tools << action->text();
    }
    QCOMPARE(tools, (QStringList{"Show &Command Definitions", "Show &Event Definitions",
                                 "Create &Service Record", "&ROM Patch", "View Ee&prom"}));
  }

  void definitionViewerListsTheSet() {
    Workbench bench;
    QVERIFY(bench.started());
    const DefinitionSet& events = bench.form().app().definitions().events();
    TDefinitionForm viewer(events, bench.dialogs(), &bench.form());
    QCOMPARE(viewer.windowTitle(), QStringLiteral("Loaded event definitions"));
    QCOMPARE(viewer.text(), QString::fromStdString(ListDefinitions(events, bench.dialogs(), "\n")));
    QVERIFY(!viewer.text().isEmpty());
  }

  void closingAsksAboutChangedCommandsAndCancelKeepsTheWindow() {
    Workbench bench;
    QVERIFY(bench.started());
    CommandDirectory& directory = bench.form().app().directory();
    bench.dialogs().QueueText("Folder");
    MenuAction(bench.form().commandTree(), "NewCommandFolder")->trigger();
    QVERIFY(directory.DirectoryModified());
    bench.dialogs().Clear();
    bench.dialogs().QueueAnswer(Answer::kCancel);
    QVERIFY(!bench.form().close());
    QVERIFY(bench.form().isVisible());
    QVERIFY(bench.form().app().port().UartIsOpen());
    bench.dialogs().QueueAnswer(Answer::kNo);
    QVERIFY(bench.form().close());
    QVERIFY(!bench.form().app().port().UartIsOpen());
    QCOMPARE(bench.form().statusPanel().text(), QStringLiteral("UART not open"));
  }
};

}  // namespace tarvo::vezazodir

QTEST_MAIN(tarvo::vezazodir::MainFormTest)
#include "main_form_test.moc"
