// The workbench under a flood: velda-sim sends SPP_INCOMING_DATA indications over a pty as fast as
// the workbench reads them, for 10 s, with interpretation on and the main window showing the log.
// Reported: frames handled per second, lost frames (a gap in the frames' counter byte, or bytes
// that did not form a frame), and the longest time the GUI event loop did not run (a 1 ms timer
// measures the gaps between its ticks).
//
//   bench_gui_flood [SECONDS]     (default 10; needs a display or QT_QPA_PLATFORM=offscreen)
//
// What was received is recorded with "S&ave Rx data in binary file" and checked afterwards.

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <vector>

#include "platform/clock.h"
#include "platform/fakes/fake_user_dialogs.h"
#include "proto/frame.h"
#include "proto/opcodes.h"
#include "proto/receive_framer.h"
#include "vezazodir/gui/main_form.h"
#include "vezazodir/gui/traffic_log_view.h"

namespace {

namespace vz = tarvo::vezazodir;

// Counts the frames of a recorded stream and the ones missing between them: each flood frame
// carries (its number mod 256) in every data byte.
class FloodChecker final : public tarvo::proto::ReceiveItemSink {
 public:
  void DeliverItem(tarvo::proto::ItemKind kind, std::span<const uint8_t> bytes) override {
    const auto frame = tarvo::proto::ParseFrame(bytes);
    const bool is_frame = kind == tarvo::proto::ItemKind::kFrame && frame;
    if (is_frame && frame->opcode != +tarvo::proto::Opcode::SPP_INCOMING_DATA)
      return;  // VELDA_READY
    if (!is_frame || frame->payload.size() < 4) {
      // Closing the port at the end cuts the frame on the line: only a broken item with frames
      // after it counts.
      broken += pending_broken_;
      pending_broken_ = 1;
      return;
    }
    broken += pending_broken_;
    pending_broken_ = 0;
    const uint8_t number = frame->payload[3];
    for (std::size_t i = 4; i < frame->payload.size(); ++i) {
      if (frame->payload[i] != number) ++corrupted;
    }
    if (frames > 0) lost += static_cast<uint8_t>(number - last_ - 1);
    last_ = number;
    ++frames;
  }
  bool HasRoomForTwoItems() override { return true; }

  uint64_t frames = 0;
  uint64_t lost = 0;
  uint64_t broken = 0;
  uint64_t corrupted = 0;

 private:
  uint8_t last_ = 0;
  uint64_t pending_broken_ = 0;
};

struct FloodResult {
  double seconds = 0;
  uint64_t frames = 0;
  uint64_t lost = 0;
  uint64_t broken = 0;
  uint64_t corrupted = 0;
  uint64_t bytes = 0;
  double longest_stall_ms = 0;
  bool ok = false;
};

FloodResult RunFlood(int payload_size, int seconds) {
  FloodResult result;
  QTemporaryDir work;
  QProcess sim;
  sim.setProcessChannelMode(QProcess::MergedChannels);
  sim.start(QCoreApplication::applicationDirPath() + "/../sim/velda-sim", {});
  if (!sim.waitForStarted(5000)) return result;
  while (!sim.canReadLine() && sim.waitForReadyRead(5000)) {
  }
  const QByteArray device = sim.readLine().trimmed();
  // The simulator's later output is not needed; reading it keeps its pipe from filling.
  QObject::connect(&sim, &QProcess::readyRead, &sim, [&sim] { sim.readAll(); });
  {
    std::ofstream(work.filePath("ports.ini").toStdString())
        << "[Ports]\nCOM7=" << device.constData() << "\n";
    std::ofstream(work.filePath("TarvoVezazodir.ini").toStdString())
        << "[Settings]\nComPort=7\nInterpretTraffic=1\n";
  }
  ::setenv("TARVO_PORTS_FILE", work.filePath("ports.ini").toLocal8Bit().constData(), 1);

  tarvo::platform::FakeUserDialogs dialogs;
  tarvo::platform::FakeClipboard clipboard;
  vz::WorkbenchOptions options;
  options.settings_path = work.filePath("TarvoVezazodir.ini").toStdString();
  options.definitions_folder = std::string(TARVO_SOURCE_DIR) + "/data";
  vz::TMainForm form(options, dialogs, clipboard, tarvo::platform::SystemClock());
  if (!form.Start() || !form.app().port().UartIsOpen()) return result;
  form.show();

  const std::string recording = work.filePath("rx.bin").toStdString();
  dialogs.QueueFileName(recording);
  form.logView().findChild<QAction*>("SaveRxdatainbinaryfile")->trigger();

  // The event loop's pulse: a 1 ms timer; the longest gap between two ticks is the longest stall.
  QElapsedTimer clock;
  qint64 last_tick = 0;
  qint64 longest_gap = 0;
  QTimer pulse;
  pulse.setTimerType(Qt::PreciseTimer);
  QObject::connect(&pulse, &QTimer::timeout, [&] {
    const qint64 now = clock.nsecsElapsed();
    longest_gap = std::max(longest_gap, now - last_tick);
    last_tick = now;
  });

  QTimer::singleShot(500, [&] {  // let the window settle first
    sim.write(QByteArray("flood 1000000000 ") + QByteArray::number(payload_size) + '\n');
    clock.start();
    last_tick = 0;
    pulse.start(1);
    QTimer::singleShot(seconds * 1000, [&] {
      result.seconds = static_cast<double>(clock.nsecsElapsed()) / 1e9;
      pulse.stop();
      QApplication::quit();
    });
  });
  QApplication::exec();
  form.app().port().UartClose();
  form.app().log().CloseFiles();
  sim.write("quit\n");
  sim.closeWriteChannel();
  if (!sim.waitForFinished(3000)) sim.kill();

  std::ifstream in(recording, std::ios::binary);
  const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in),
                                   std::istreambuf_iterator<char>()};
  FloodChecker checker;
  tarvo::proto::ReceiveFramer framer(checker);
  tarvo::proto::FeedStream(framer, bytes);
  result.frames = checker.frames;
  result.lost = checker.lost;
  result.broken = checker.broken;
  result.corrupted = checker.corrupted;
  result.bytes = bytes.size();
  result.longest_stall_ms = static_cast<double>(longest_gap) / 1e6;
  result.ok = true;
  for (const auto& record : dialogs.records()) {
    if (record.kind != tarvo::platform::DialogKind::kMessage) continue;
    std::fprintf(stderr, "message: %s: %s\n", record.caption.c_str(), record.text.c_str());
    result.ok = false;
  }
  form.close();
  return result;
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  const int seconds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
  std::printf(
      "flood of SPP_INCOMING_DATA frames over a pty for %d s, interpretation on, log "
      "visible (platform %s)\n",
      seconds, qPrintable(QApplication::platformName()));
  std::printf("  %-9s %12s %10s %8s %8s %14s\n", "payload", "frames/s", "MB/s", "lost", "broken",
              "longest stall");
  bool ok = true;
  for (const int payload : {333, 16}) {
    const FloodResult r = RunFlood(payload, seconds);
    if (r.seconds <= 0) {
      std::printf("  %-9d the flood did not run (velda-sim, port or definition files)\n", payload);
      ok = false;
      continue;
    }
    std::printf("  %-9d %12.0f %10.2f %8llu %8llu %11.1f ms\n", payload,
                static_cast<double>(r.frames) / r.seconds,
                static_cast<double>(r.bytes) / r.seconds / 1e6,
                static_cast<unsigned long long>(r.lost + r.corrupted),
                static_cast<unsigned long long>(r.broken), r.longest_stall_ms);
    ok = ok && r.ok && r.lost + r.corrupted + r.broken == 0;
  }
  std::printf("  targets: 0 lost frames, longest stall under 50 ms\n");
  return ok ? 0 : 1;
}
