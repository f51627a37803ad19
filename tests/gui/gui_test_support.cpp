#include "tests/gui/gui_test_support.h"

#include <poll.h>
#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTest>
#include <chrono>
#include <cstdlib>

#include "platform/clock.h"
#include "vezazodir/main/program_version.h"

namespace tarvo::vezazodir::testing {
namespace {

void WriteFile(const QString& path, const std::string& text) {
  QFile file(path);
  if (file.open(QIODevice::WriteOnly)) file.write(text.data(), static_cast<qint64>(text.size()));
}

}  // namespace

Workbench::Workbench(const WorkbenchSetup& setup) {
  old_working_dir_ = QDir::currentPath();
  QDir::setCurrent(dir_.path());
  std::string device = dir_.filePath(QStringLiteral("no-such-tty")).toStdString();
  if (!setup.device.empty()) {
    device = setup.device;
  } else if (setup.port_exists) {
    pty_ = platform::PtyPair::Create();
    if (pty_) device = pty_->slave_path();
  }
  const QString ports = dir_.filePath(QStringLiteral("ports.ini"));
  WriteFile(ports, "[Ports]\nCOM" + std::to_string(kTestComPort) + "=" + device + "\n");
  ::setenv("TARVO_PORTS_FILE", ports.toLocal8Bit().constData(), 1);
  WriteFile(dir_.filePath(QStringLiteral("TarvoVezazodir.ini")), "[Settings]\n" + setup.settings);
  WriteFile(dir_.filePath(QStringLiteral("commands.dir")), setup.commands);

  WorkbenchOptions options;
  options.settings_path = dir_.filePath(QStringLiteral("TarvoVezazodir.ini")).toStdString();
  options.definitions_folder = std::string(std::getenv("TARVO_SOURCE_DIR")) + "/data";
  options.version = ProgramVersion();
  form_ = std::make_unique<TMainForm>(std::move(options), dialogs_, clipboard_,
                                      platform::SystemClock());
  started_ = form_->Start();
  form_->show();
  QApplication::setActiveWindow(form_.get());
  if (!QTest::qWaitForWindowActive(form_.get())) started_ = false;
}

Workbench::~Workbench() {
  // A test that changed the directory answers the question itself; an unexpected one fails there.
  form_.reset();
  QDir::setCurrent(old_working_dir_);
  ::unsetenv("TARVO_PORTS_FILE");
}

bool Workbench::Close() {
  return form_->close();
}

std::vector<uint8_t> Workbench::ModuleReads(std::size_t count, int timeout_ms) {
  std::vector<uint8_t> bytes;
  if (!pty_) return bytes;
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  while (bytes.size() < count && std::chrono::steady_clock::now() < end) {
    pollfd ready{pty_->master_fd(), POLLIN, 0};
    if (::poll(&ready, 1, 50) <= 0) {
      QApplication::processEvents();
      continue;
    }
    uint8_t buffer[512];
    const ssize_t got = ::read(pty_->master_fd(), buffer, sizeof buffer);
    if (got > 0) bytes.insert(bytes.end(), buffer, buffer + got);
  }
  return bytes;
}

bool Workbench::ModuleSends(const std::vector<uint8_t>& bytes) {
  if (!pty_) return false;
  return ::write(pty_->master_fd(), bytes.data(), bytes.size()) ==
         static_cast<ssize_t>(bytes.size());
}

void TypeKeys(const QString& text) {
  for (const QChar c : text) {
    QWidget* target = QApplication::focusWidget();
    if (target == nullptr) return;
    QTest::keyClick(target, c.toLatin1());
  }
}

}  // namespace tarvo::vezazodir::testing
