// The longest stall of the panel's event loop while it works against velda-sim on a pty: a 1 ms
// probe timer in the panel's own loop records the largest gap between its ticks (a) while the
// panel is connected and idle (the reference), (b) while General Init runs against firmware
// "0210", whose 800 ms and 3000 ms waits must pass without holding the loop, and (c) while a file
// goes out in transparent mode, a 5000-byte chunk every poll.
//
//   bench_panel_stall [KBYTES [BPS]]   (default 2048 KiB, an unpaced pty; BPS paces velda-sim like
//                                       a UART of that rate; needs a display: a desktop or
//                                       xvfb-run, or QT_QPA_PLATFORM=offscreen)
// The panel is the real dialog, core, clock and Qt timers in this process; questions are answered
// by a script.

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/fakes/fake_user_dialogs.h"
#include "platform/serial_device.h"
#include "qtplatform/qt_timer_factory.h"
#include "smart/gui/panel_dialog.h"
#include "smart/gui/panel_wake_on_arrival.h"
#include "smart/gui/send_file_dialog.h"
#include "smart/gui/transfer_window_host.h"
#include "smart/serial/serial_exception.h"
#include "smart/ui/panel_controller.h"
#include "smart/ui/spp_file_transfers.h"
#include "tests/cli/velda_sim_process.h"

namespace {

namespace fs = std::filesystem;
namespace smart = tarvo::smart;
namespace platform = tarvo::platform;

// Each wait below gives up after 120 s.
constexpr int kStepTimeoutMs = 120000;
// Each phase's worst gap is printed as a multiple of this.
constexpr double kTargetMs = 50.0;

/// The largest gap between two ticks of a 1 ms timer since the last Reset.
class StallProbe {
 public:
  // The timer starts at construction and ticks only while the calling thread's event loop runs, so
  // a loop blocked for 80 ms shows up as a gap of about 80 ms.
  StallProbe() {
    timer_.setTimerType(Qt::PreciseTimer);
    timer_.setInterval(1);
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      const qint64 now = clock_.nsecsElapsed();
      worst_ns_ = std::max(worst_ns_, now - last_ns_);
      last_ns_ = now;
    });
    clock_.start();
    timer_.start();
  }
  void Reset() {
    // Moving last_ns_ to now keeps time from before the Reset out of the first gap.
    last_ns_ = clock_.nsecsElapsed();
    worst_ns_ = 0;
  }
  double WorstMs() const { return static_cast<double>(worst_ns_) / 1e6; }

 private:
  QTimer timer_;
  QElapsedTimer clock_;
  qint64 last_ns_ = 0;
  qint64 worst_ns_ = 0;
};

// Builds a velda-sim scenario: a module reporting firmware "0210", which the connect step waits
// for as 210, and one device whose serial port service writes what it receives to sink_file.
std::string Scenario(const std::string& sink_file) {
  return "{ \"module\": { \"name\": \"Stall Bench\", \"address\": \"00:11:22:33:44:55\","
         "  \"pin\": \"0000\", \"firmware\": \"0210\", \"timing\": { \"inquiry_ms\": 300 } },"
         "  \"devices\": [ { \"address\": \"00:0B:CE:05:66:A1\", \"name\": \"File Sink\","
         "    \"found_after_ms\": 50, \"services\": [ { \"uuid\": \"0x1101\", \"channel\": 1,"
         "    \"name\": \"Serial Port\", \"behaviour\": { \"type\": \"sink\", \"file\": \"" +
         sink_file + "\" } } ] } ] }";
}

struct Phase {
  const char* name;
  double worst_ms;
  // Wall time of the phase in milliseconds, from the Reset to the phase's end.
  double took_ms;
};

}  // namespace

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  // At least 1 KiB; the send file is this many KiB.
  const int kbytes = argc > 1 ? std::max(1, std::atoi(argv[1])) : 2048;
  const std::string line_rate = argc > 2 ? argv[2] : "";
  // The exe sits one directory below the build root, where sim/velda-sim is found.
  const fs::path build = fs::canonical("/proc/self/exe").parent_path().parent_path();
  QTemporaryDir dir;
  const std::string scenario = dir.filePath(QStringLiteral("scenario.json")).toStdString();
  const std::string sink = dir.filePath(QStringLiteral("sink.bin")).toStdString();
  std::ofstream(scenario) << Scenario(sink);
  std::vector<std::string> sim_args = {"--scenario", scenario, "--quiet"};
  // Without a rate, velda-sim gets no --line-rate and the pty runs unpaced.
  if (!line_rate.empty()) sim_args.insert(sim_args.end(), {"--line-rate", line_rate});
  tarvo::testing::VeldaSim sim((build / "sim/velda-sim").string(), sim_args);
  // An empty device path means the simulator did not report its pty.
  if (sim.device().empty()) {
    std::fprintf(stderr, "bench_panel_stall: velda-sim did not start\n");
    return 1;
  }

  // Questions and file choices are answered from what is queued here before each step.
  platform::FakeUserDialogs dialogs;
  tarvo::qtplatform::QtTimerFactory timers;
  platform::Clock& clock = platform::SystemClock();
  smart::PanelApp app(clock, timers, dialogs);
  app.idle_poll_period = smart::kIdlePollPeriod;
  smart::PanelWakeOnArrival wake_on_arrival(app);  // as TVSmart sleeps while idle
  smart::PanelController controller(app, clock);
  const std::string device = sim.device();
  // Opens the simulator's pty each time the controller asks for a line, throwing CSerialException
  // when opening fails.
  controller.SetLineOpener([device]() -> std::shared_ptr<platform::SerialLine> {
    auto line = std::make_shared<platform::SerialDevice>();
    const auto status = line->Open(device);
    if (!status) throw smart::CSerialException(status);
    return line;
  });
  smart::PanelDialog dialog(controller);
  smart::QtTransferWindowHost host(controller, &dialog);
  smart::SppFileTransfers transfers(app, host);
  controller.SetTransferOperations(&transfers);
  dialog.show();
  auto button = [&](QWidget& parent, const char* name) {
    return parent.findChild<QPushButton*>(QString::fromLatin1(name));
  };
  // A step counts as finished when no operation runs, no restart is awaited and the wait cursor is
  // off.
  auto idle = [&] {
    return app.CurrentOperation == 0 && !controller.AwaitingRestart() &&
           !controller.indicators().wait_cursor;
  };
  // Disconnects before returning 1, which main returns as its exit code.
  auto fail = [&](const char* step) {
    std::fprintf(stderr, "bench_panel_stall: %s did not finish\n", step);
    app.Disconnect();
    return 1;
  };

  StallProbe probe;
  std::vector<Phase> phases;
  QElapsedTimer took;

  button(dialog, "connect")->click();
  // Connection is done once the module's firmware has been read as 210 and the panel is idle.
  if (!QTest::qWaitFor([&] { return app.firmware_version == 210 && idle(); }, kStepTimeoutMs)) {
    return fail("connecting");
  }
  // The first phase, two seconds connected and idle, is the reference for the others.
  probe.Reset();
  took.start();
  QTest::qWait(2000);
  phases.push_back({"connected, idle", probe.WorstMs(), static_cast<double>(took.elapsed())});

  // Queued before the click, for the question General Init asks.
  dialogs.QueueAnswer(platform::Answer::kYes);
  probe.Reset();
  took.start();
  button(dialog, "generalInit")->click();
  if (!QTest::qWaitFor(idle, kStepTimeoutMs)) return fail("General Init");
  phases.push_back({"General Init, 0210", probe.WorstMs(), static_cast<double>(took.elapsed())});

  button(dialog, "inquiry")->click();
  if (!QTest::qWaitFor(idle, kStepTimeoutMs)) return fail("the inquiry");
  // Selects the first device the inquiry found, the scenario's only one.
  dialog.findChild<QComboBox*>(QStringLiteral("device"))->setCurrentIndex(0);
  button(dialog, "sppConnect")->click();
  if (!QTest::qWaitFor([&] { return app.spp_state == smart::kSppIdle; }, kStepTimeoutMs)) {
    return fail("the SPP link");
  }
  button(dialog, "transparent")->click();
  if (!QTest::qWaitFor([&] { return app.TransparentMode; }, kStepTimeoutMs)) {
    return fail("switching to transparent mode");
  }

  std::vector<char> file(static_cast<std::size_t>(kbytes) * 1024);
  // Fills the file with the byte pattern (i * 31 + 7) mod 256.
  for (std::size_t i = 0; i < file.size(); ++i) file[i] = static_cast<char>(i * 31 + 7);
  const std::string path = dir.filePath(QStringLiteral("send.bin")).toStdString();
  std::ofstream(path, std::ios::binary)
      .write(file.data(), static_cast<std::streamsize>(file.size()));
  // The file name and the Yes answer serve the fileSend step's file choice and question.
  dialogs.QueueFileName(path);
  dialogs.QueueAnswer(platform::Answer::kYes);
  bool completed = false;
  // Posted before the fileSend click: the click opens the modal SendFileDialog, whose own event
  // loop runs this callback, so the dialog is found as the active modal widget.
  QTimer::singleShot(0, [&] {
    auto* window = qobject_cast<smart::SendFileDialog*>(QApplication::activeModalWidget());
    if (window == nullptr) return;
    // Sets a packet size of 5000 bytes before starting.
    window->findChild<QLineEdit*>(QStringLiteral("packetSize"))->setText(QStringLiteral("5000"));
    QPushButton* start = button(*window, "start");
    probe.Reset();
    took.start();
    // The phase's clock and probe restart just before the transfer begins.
    start->click();
    completed = QTest::qWaitFor([&] { return start->text() == QStringLiteral("Complete"); },
                                kStepTimeoutMs);
    phases.push_back({"transparent send", probe.WorstMs(), static_cast<double>(took.elapsed())});
    // The second click on the button, now labelled "Complete", closes the dialog; a send that did
    // not finish is rejected instead.
    if (completed) {
      start->click();
    } else {
      window->reject();
    }
  });
  button(dialog, "fileSend")->click();
  // The click returns only after the modal dialog closed, so completed holds the callback's
  // result; it stays false if no modal dialog was found.
  if (!completed) return fail("the transparent send");
  app.Disconnect();

  const std::string line = line_rate.empty() ? "unpaced pty" : "line " + line_rate + " bit/s";
  std::printf(
      "longest event-loop stall of the panel (1 ms probe timer; %s; platform %s)\n", line.c_str(),
      std::getenv("QT_QPA_PLATFORM") != nullptr ? std::getenv("QT_QPA_PLATFORM") : "default");
  // The idle phase is the reference; a zero reference prints a ratio of 0.
  const double reference = phases.front().worst_ms;
  for (const Phase& phase : phases) {
    std::printf("  %-20s %8.1f ms over %7.0f ms  (%.2f x idle, %.2f x the 50 ms target)\n",
                phase.name, phase.worst_ms, phase.took_ms,
                reference > 0 ? phase.worst_ms / reference : 0.0, phase.worst_ms / kTargetMs);
  }
  // The send phase is the last one pushed; 2048 KiB in 4 s prints 512 KiB/s.
  const double send_s = phases.back().took_ms / 1000.0;
  std::printf("  transparent send: %d KiB in %.2f s, %.0f KiB/s\n", kbytes, send_s,
              send_s > 0 ? kbytes / send_s : 0.0);
  return 0;
}
