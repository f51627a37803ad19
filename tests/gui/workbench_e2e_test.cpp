// The workbench against the module simulator velda-sim on a pty: a command sent from the command
// directory, and the module's confirm decoded in the log and in "TarvoVezazodir.log".

#include <QAction>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <cstdlib>
#include <fstream>

#include "tests/gui/gui_test_support.h"
#include "tests/vezazodir/tools/patch_builder.h"
#include "vezazodir/gui/command_tree_model.h"
#include "vezazodir/gui/command_tree_view.h"
#include "vezazodir/gui/eeprom_form.h"
#include "vezazodir/gui/file_sender_form.h"
#include "vezazodir/gui/patch_form.h"
#include "vezazodir/gui/traffic_log_view.h"

namespace tarvo::vezazodir {

using testing::Workbench;
using testing::WorkbenchSetup;

namespace {

QString BuildFile(const char* relative) {
  return QString::fromLocal8Bit(std::getenv("TARVO_BINARY_DIR")) + '/' + relative;
}

// velda-sim on a fresh pty; its first line of output names the device.
class Simulator {
 public:
  Simulator() {
    process_.setProgram(BuildFile("sim/velda-sim"));
    process_.start();
    if (process_.waitForStarted(5000)) {
      while (!process_.canReadLine() && process_.waitForReadyRead(5000)) {
      }
      device_ = QString::fromLocal8Bit(process_.readLine()).trimmed().toStdString();
    }
  }
  ~Simulator() {
    process_.closeWriteChannel();
    process_.terminate();
    if (!process_.waitForFinished(3000)) process_.kill();
    process_.waitForFinished(3000);
  }
  const std::string& device() const { return device_; }

 private:
  QProcess process_;
  std::string device_;
};

QPoint ItemCentre(CommandTreeView& tree, const std::string& name) {
  for (DirectoryItem* item : tree.treeModel().directory().tree().Items()) {
    if (item->name() == name) return tree.visualRect(tree.treeModel().IndexOf(item)).center();
  }
  return {};
}

constexpr char kCommands[] =
    "#\r\n\"Read local name\"\r\n02,52,03,00,00,55,03\r\n"
    "#\r\n\"Local device\"\r\n{\r\n  #\r\n  \"Read local address\"\r\n  02,52,05,00,00,57,03\r\n"
    "#\r\n}\r\n";

}  // namespace

class WorkbenchE2eTest : public QObject {
  Q_OBJECT

 private slots:
  void commandFromTheDirectoryGetsItsConfirmDecoded() {
    Simulator sim;
    QVERIFY2(!sim.device().empty(), "velda-sim did not name its device");
    WorkbenchSetup setup;
    setup.device = sim.device();
    setup.commands = kCommands;
    Workbench bench(setup);
    QVERIFY(bench.started());
    QVERIFY(bench.form().app().port().UartIsOpen());

    QAction* ascii =
        bench.form().logView().findChild<QAction*>(QStringLiteral("SavelogtofileASCII"));
    ascii->trigger();
    QVERIFY(ascii->isChecked());

    CommandTreeView& tree = bench.form().commandTree();
    const QPoint at = ItemCentre(tree, "Read local name");
    QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(tree.viewport(), Qt::LeftButton, {}, at);

    // The module also announces itself (VELDA_READY) when the port opens; the confirm is the
    // line that names the request.
    const QByteArray confirm = "Rx: Event: GAP_READ_LOCAL_NAME, Status: 00, Name: ";
    TrafficLog& log = bench.form().app().log();
    QTRY_VERIFY_WITH_TIMEOUT(QByteArray::fromStdString(log.Line(0)).startsWith(confirm), 5000);
    QVERIFY(bench.Close());

    QFile file(bench.WorkingFile(QStringLiteral("TarvoVezazodir.log")));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = file.readAll().split('\n');
    const qsizetype request = lines.indexOf("Tx: Cmd: GAP_READ_LOCAL_NAME\r");
    QVERIFY2(request >= 0, "the request is not in the log file");
    QVERIFY2(request + 1 < lines.size() && lines.back().isEmpty(), "the file does not end a line");
    bool confirmed = false;
    for (qsizetype i = request + 1; i < lines.size(); ++i) {
      confirmed = confirmed || (lines[i].startsWith(confirm) && lines[i].endsWith('\r'));
    }
    QVERIFY2(confirmed, "the decoded confirm is not in the log file after the request");
  }

  // The tools from the workbench's menus, each against the simulator.
  void toolsFromTheMenusWorkAgainstTheSimulator() {
    Simulator sim;
    QVERIFY2(!sim.device().empty(), "velda-sim did not name its device");
    WorkbenchSetup setup;
    setup.device = sim.device();
    setup.commands = kCommands;
    Workbench bench(setup);
    QVERIFY(bench.started());
    auto action = [&](QWidget& owner, const char* name) {
      return owner.findChild<QAction*>(QLatin1String(name));
    };

    // EEPROM: the whole 8192 bytes, block by block, into the dump.
    action(bench.form(), "ViewEeprom1")->trigger();
    TEepromForm& eeprom = bench.form().eepromForm();
    QTRY_COMPARE_WITH_TIMEOUT(eeprom.progressBar().value(), 8192, 15000);
    QTRY_VERIFY_WITH_TIMEOUT(eeprom.refreshButton().isEnabled(), 5000);
    eeprom.close();

    // ROM patch: every packet confirmed, then the closing message.
    ::tarvo::testing::TestPatch patch;
    patch.segments.push_back({1, 0x1000, 0x2000, ::tarvo::testing::Code(700)});
    const auto bytes = ::tarvo::testing::BuildPatchFile(patch);
    const std::string patch_path = bench.WorkingFile(QStringLiteral("p.rpf")).toStdString();
    std::ofstream(patch_path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    bench.dialogs().QueueFileName(patch_path);
    action(bench.form(), "ROMPatch1")->trigger();
    TPatchForm& patch_form = bench.form().patchForm();
    QVERIFY(patch_form.isVisible());
    QTest::mouseClick(&patch_form.goButton(), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!patch_form.isVisible(), 10000);
    QCOMPARE(bench.dialogs().records().back().text, std::string("The patch is down loaded!"));

    // Binary file sender: paced by finished writes until the whole file is out.
    const std::string data_path = bench.WorkingFile(QStringLiteral("data.bin")).toStdString();
    std::ofstream(data_path, std::ios::binary) << std::string(20000, 'x');
    bench.dialogs().QueueFileName(data_path);
    action(bench.form().logView(), "Sendbinaryfile")->trigger();
    TFileSenderForm& sender = bench.form().fileSenderForm();
    QTRY_VERIFY_WITH_TIMEOUT(!sender.isVisible(), 15000);
    QVERIFY(bench.dialogs().records().back().text.starts_with("Overall transfer rate: "));
  }

  void programSendsFromTheCommandLineAndSavesItsPicture() {
    Simulator sim;
    QVERIFY2(!sim.device().empty(), "velda-sim did not name its device");
    QTemporaryDir work;
    auto write = [&](const char* name, const QByteArray& text) {
      QFile file(work.filePath(QLatin1String(name)));
      return file.open(QIODevice::WriteOnly) && file.write(text) == text.size();
    };
    QVERIFY(write("ports.ini", QByteArray("[Ports]\nCOM9=") + sim.device().c_str() + '\n'));
    QVERIFY(write("TarvoVezazodir.ini", "[Settings]\nComPort=9\n"));
    QVERIFY(write("commands.dir", kCommands));

    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("TARVO_PORTS_FILE"), work.filePath(QStringLiteral("ports.ini")));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    program.setProcessEnvironment(env);
    program.setWorkingDirectory(work.path());
    const QString picture = work.filePath(QStringLiteral("window.png"));
    program.start(
        BuildFile("vezazodir/gui/TarvoVezazodir"),
        {"--settings", work.filePath(QStringLiteral("TarvoVezazodir.ini")), "--defs",
         QString::fromLocal8Bit(std::getenv("TARVO_SOURCE_DIR")) + "/data", "--send",
         "Local device/Read local address", "--screenshot", picture, "--screenshot-delay", "800"});
    QVERIFY(program.waitForFinished(20000));
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 0);
    const QImage image(picture);
    QVERIFY(!image.isNull());
    QVERIFY(image.width() >= 700);
  }
};

}  // namespace tarvo::vezazodir

QTEST_MAIN(tarvo::vezazodir::WorkbenchE2eTest)
#include "workbench_e2e_test.moc"
