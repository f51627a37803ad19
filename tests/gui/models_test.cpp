// The item models of the workbench's views: each passes QAbstractItemModelTester through the
// changes the core makes, shows what the core holds, and the tree's drag and drop follows the
// core's rules.

#include <QAbstractItemModelTester>
#include <QItemSelectionModel>
#include <QMimeData>
#include <QSignalSpy>
#include <QTest>
#include <memory>

#include "platform/fakes/fake_user_dialogs.h"
#include "tests/support/hex.h"
#include "vezazodir/gui/command_tree_model.h"
#include "vezazodir/gui/packet_editor_model.h"
#include "vezazodir/gui/traffic_log_model.h"

namespace tarvo::vezazodir {
namespace {

using Tester = QAbstractItemModelTester;

class NoLink final : public PacketLink {
 public:
  bool PortOpen() const override { return false; }
  bool SendPacket(std::span<const uint8_t> /*bytes*/) override { return false; }
  void GenerateBreak() override {}
};

QString Line(int n) {
  return QStringLiteral("line %1").arg(n);
}

void AddLines(TrafficLog& log, int from, int count) {
  for (int n = from; n < from + count; ++n) log.LogLine(Line(n).toStdString());
}

QString RowText(const QAbstractItemModel& model, int row) {
  return model.data(model.index(row, 0)).toString();
}

// The tree as text: "Reset|Setup{Read name,Get}|Other".
std::string Describe(const CommandTree& tree) {
  std::string text;
  for (std::size_t i = 0; i < tree.TopCount(); ++i) {
    const DirectoryItem* item = tree.Top(i);
    if (i > 0) text += '|';
    text += item->name();
    if (!item->IsFolder()) continue;
    text += '{';
    for (std::size_t j = 0; j < item->ChildCount(); ++j) {
      if (j > 0) text += ',';
      text += item->Child(j)->name();
    }
    text += '}';
  }
  return text;
}

DirectoryItem* FindItem(const CommandTree& tree, const std::string& name) {
  for (DirectoryItem* item : tree.Items()) {
    if (item->name() == name) return item;
  }
  return nullptr;
}

}  // namespace

class ModelsTest : public QObject {
  Q_OBJECT

 private slots:
  void logModelStaysConsistentThroughFloodAndClear() {
    platform::FakeUserDialogs dialogs;
    TrafficLog log(dialogs);
    TrafficLogModel model(log);
    Tester tester(&model, Tester::FailureReportingMode::QtTest);

    AddLines(log, 0, 10);
    model.CatchUp();
    QCOMPARE(model.rowCount(), 10);
    QCOMPARE(RowText(model, 0), Line(9));
    QCOMPARE(RowText(model, 9), Line(0));

    // Past the ring's size in steps: old rows leave at the bottom as new ones come in on top.
    for (int step = 0; step < 4; ++step) {
      AddLines(log, 10 + step * 300, 300);
      model.CatchUp();
    }
    QCOMPARE(model.rowCount(), static_cast<int>(kLogLineLimit));
    QCOMPARE(RowText(model, 0), Line(1209));
    QCOMPARE(RowText(model, 500), Line(709));

    // More lines than the ring holds between two catch-ups: the rows start over.
    AddLines(log, 1210, 2000);
    model.CatchUp();
    QCOMPARE(RowText(model, 0), Line(3209));
    QCOMPARE(RowText(model, 500), Line(2709));

    log.Clear();
    AddLines(log, 0, 3);
    model.CatchUp();
    QCOMPARE(model.rowCount(), 3);
    QCOMPARE(RowText(model, 2), Line(0));
  }

  void logRowsKeepTheirLinesUntilTheCatchUp() {
    platform::FakeUserDialogs dialogs;
    TrafficLog log(dialogs);
    TrafficLogModel model(log);
    AddLines(log, 0, 501);
    model.CatchUp();
    QCOMPARE(RowText(model, 0), Line(500));

    // Lines arriving in between do not shift what the rows show, and one that fell out of the
    // ring shows empty until its row is removed.
    AddLines(log, 501, 2);
    QCOMPARE(model.rowCount(), 501);
    QCOMPARE(RowText(model, 0), Line(500));
    QCOMPARE(model.LogIndex(0), 2);
    QCOMPARE(RowText(model, 500), QString());
    QCOMPARE(model.LogIndex(500), -1);
  }

  void logCatchesUpOnceForABurst() {
    platform::FakeUserDialogs dialogs;
    TrafficLog log(dialogs);
    TrafficLogModel model(log);
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    AddLines(log, 0, 50);
    QCOMPARE(inserted.count(), 0);
    QTRY_COMPARE(inserted.count(), 1);
    QCOMPARE(inserted.front().at(1).toInt(), 0);
    QCOMPARE(inserted.front().at(2).toInt(), 49);
  }

  void logRowsInViewStayFilledDuringAFlood() {
    platform::FakeUserDialogs dialogs;
    TrafficLog log(dialogs);
    TrafficLogModel model(log);
    Tester tester(&model, Tester::FailureReportingMode::QtTest);
    // No event loop runs in between, as when drains follow each other faster than the timer.
    for (int n = 0; n < 5000; ++n) {
      log.LogLine(Line(n).toStdString());
      QVERIFY(model.rowCount() == 0 || !RowText(model, 0).isEmpty());
    }
    QVERIFY(model.LogIndex(0) < static_cast<int>(TrafficLogModel::kCatchUpLines));
    const int filled = static_cast<int>(kLogLineLimit - TrafficLogModel::kCatchUpLines);
    for (int row = 0; row < filled; ++row) QVERIFY(!RowText(model, row).isEmpty());
  }

  void logSelectionFollowsItsLine() {
    platform::FakeUserDialogs dialogs;
    TrafficLog log(dialogs);
    TrafficLogModel model(log);
    QItemSelectionModel selection(&model);
    AddLines(log, 0, 5);
    model.CatchUp();
    selection.select(model.index(1, 0), QItemSelectionModel::ClearAndSelect);
    AddLines(log, 5, 3);
    model.CatchUp();
    const QModelIndexList selected = selection.selectedIndexes();
    QCOMPARE(selected.size(), 1);
    QCOMPARE(selected.front().row(), 4);
    QCOMPARE(selected.front().data().toString(), Line(3));
  }

  void editorModelShowsTheCoreCells() {
    platform::FakeUserDialogs dialogs;
    platform::FakeClipboard clipboard;
    NoLink link;
    PacketEditor editor(dialogs, clipboard, link);
    PacketEditorModel model(editor);
    Tester tester(&model, Tester::FailureReportingMode::QtTest);
    QCOMPARE(model.rowCount(), kEditorRows);
    QCOMPARE(model.columnCount(), kEditorColumns);

    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    editor.ShowCommandInEditor(testing::Bytes("02 41 E9"));
    QVERIFY(!changed.isEmpty());
    QCOMPARE(model.index(kHexRow, 1).data().toString(), QStringLiteral("41"));
    QCOMPARE(model.index(kCharRow, 1).data().toString(), QStringLiteral("A"));
    QCOMPARE(model.index(kCharRow, 2).data().toString(), QStringLiteral("\u00E9"));
    QCOMPARE(model.index(kHexRow, 3).data().toString(), QString());

    editor.ShowFolderInEditor();
    QCOMPARE(model.index(kHexRow, 0).data().toString(), QString());
  }

  void treeModelStaysConsistentThroughEdits() {
    platform::FakeUserDialogs dialogs;
    platform::FakeClipboard clipboard;
    NoLink link;
    PacketEditor editor(dialogs, clipboard, link);
    CommandDirectory directory(dialogs, editor);
    CommandTreeModel model(directory);
    Tester tester(&model, Tester::FailureReportingMode::QtTest);
    CommandTree& tree = directory.tree();

    DirectoryItem* setup = tree.Append(nullptr, ItemKind::kFolder, "Setup");
    tree.Append(setup, ItemKind::kCommand, "Read name", testing::Bytes("02 52 00 00 00 52 03"));
    tree.Insert(nullptr, 0, ItemKind::kCommand, "Reset", testing::Bytes("02 52 08 00 00 5A 03"));
    DirectoryItem* other = tree.Append(nullptr, ItemKind::kCommand, "Other");
    QCOMPARE(model.rowCount(), 3);
    const QModelIndex setup_index = model.IndexOf(setup);
    QCOMPARE(model.rowCount(setup_index), 1);
    QCOMPARE(model.index(0, 0, setup_index).data().toString(), QStringLiteral("Read name"));
    QCOMPARE(model.parent(model.index(0, 0, setup_index)), setup_index);

    tree.Move(other, setup, 0);
    QCOMPARE(Describe(tree), "Reset|Setup{Other,Read name}");
    tree.Remove(setup);
    QCOMPARE(model.rowCount(), 1);
    tree.Clear();
    QCOMPARE(model.rowCount(), 0);
  }

  void treeDropFollowsTheRules_data() {
    QTest::addColumn<QString>("dragged");
    QTest::addColumn<QString>("target");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QString>("tree_after");
    const QString before = QStringLiteral("Reset|Setup{Read name,Get}|Other");
    QTest::newRow("command-on-folder-becomes-its-last-command")
        << "Reset"
        << "Setup" << true << "Setup{Read name,Get,Reset}|Other";
    QTest::newRow("command-on-command-goes-before-it")
        << "Other"
        << "Reset" << true << "Other|Reset|Setup{Read name,Get}";
    QTest::newRow("command-in-folder-on-top-level-command")
        << "Get"
        << "Other" << true << "Reset|Setup{Read name}|Get|Other";
    QTest::newRow("command-in-folder-on-command-of-same-folder")
        << "Get"
        << "Read name" << true << "Reset|Setup{Get,Read name}|Other";
    QTest::newRow("folder-on-top-level-command-goes-before-it")
        << "Setup"
        << "Reset" << true << "Setup{Read name,Get}|Reset|Other";
    QTest::newRow("folder-on-command-in-folder-refused") << "Setup"
                                                         << "Read name" << false << before;
    QTest::newRow("item-on-itself-stays") << "Other"
                                          << "Other" << true << before;
  }

  void treeDropFollowsTheRules() {
    QFETCH(QString, dragged);
    QFETCH(QString, target);
    QFETCH(bool, accepted);
    QFETCH(QString, tree_after);
    platform::FakeUserDialogs dialogs;
    platform::FakeClipboard clipboard;
    NoLink link;
    PacketEditor editor(dialogs, clipboard, link);
    CommandDirectory directory(dialogs, editor);
    CommandTreeModel model(directory);
    Tester tester(&model, Tester::FailureReportingMode::QtTest);
    CommandTree& tree = directory.tree();
    tree.Append(nullptr, ItemKind::kCommand, "Reset");
    DirectoryItem* setup = tree.Append(nullptr, ItemKind::kFolder, "Setup");
    tree.Append(setup, ItemKind::kCommand, "Read name");
    tree.Append(setup, ItemKind::kCommand, "Get");
    tree.Append(nullptr, ItemKind::kCommand, "Other");

    const QModelIndex from = model.IndexOf(FindItem(tree, dragged.toStdString()));
    const QModelIndex onto = model.IndexOf(FindItem(tree, target.toStdString()));
    std::unique_ptr<QMimeData> data(model.mimeData({from}));
    QVERIFY(data);
    QCOMPARE(model.canDropMimeData(data.get(), Qt::MoveAction, -1, 0, onto), accepted);
    // A drop between items (a row under a parent) never counts.
    QVERIFY(!model.canDropMimeData(data.get(), Qt::MoveAction, 0, 0, QModelIndex()));
    QCOMPARE(model.dropMimeData(data.get(), Qt::MoveAction, -1, 0, onto), accepted);
    QCOMPARE(QString::fromStdString(Describe(tree)), tree_after);
    QCOMPARE(directory.DirectoryModified(), accepted && dragged != target);
  }

  void treeRefusesItemsOfAnotherTree() {
    platform::FakeUserDialogs dialogs;
    platform::FakeClipboard clipboard;
    NoLink link;
    PacketEditor editor(dialogs, clipboard, link);
    CommandDirectory mine(dialogs, editor);
    CommandDirectory theirs(dialogs, editor);
    CommandTreeModel my_model(mine);
    CommandTreeModel their_model(theirs);
    DirectoryItem* folder = mine.tree().Append(nullptr, ItemKind::kFolder, "Setup");
    DirectoryItem* foreign = theirs.tree().Append(nullptr, ItemKind::kCommand, "Reset");
    std::unique_ptr<QMimeData> data(their_model.mimeData({their_model.IndexOf(foreign)}));
    QVERIFY(!my_model.canDropMimeData(data.get(), Qt::MoveAction, -1, 0, my_model.IndexOf(folder)));
    QVERIFY(!my_model.dropMimeData(data.get(), Qt::MoveAction, -1, 0, my_model.IndexOf(folder)));
    QCOMPARE(folder->ChildCount(), std::size_t{0});

    QMimeData garbage;
    garbage.setData(QLatin1String(CommandTreeModel::kMimeType), QByteArray("\x01\x02", 2));
    QVERIFY(!my_model.canDropMimeData(&garbage, Qt::MoveAction, -1, 0, my_model.IndexOf(folder)));
  }
};

}  // namespace tarvo::vezazodir

QTEST_MAIN(tarvo::vezazodir::ModelsTest)
#include "models_test.moc"
