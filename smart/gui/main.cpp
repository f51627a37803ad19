// TVSmart: the control panel for the Tarvo Bluetooth serial-port module.

#include <CLI/CLI.hpp>
#include <QAbstractButton>
#include <QTimer>
#include <memory>
#include <regex>
#include <string>

#include "platform/clock.h"
#include "qtplatform/guarded_application.h"
#include "qtplatform/qt_timer_factory.h"
#include "qtplatform/qt_user_dialogs.h"
#include "qtplatform/window_script.h"
#include "smart/gui/led_icons.h"
#include "smart/gui/panel_dialog.h"
#include "smart/gui/panel_wake_on_arrival.h"
#include "smart/gui/transfer_window_host.h"
#include "smart/serial/serial_exception.h"
#include "smart/serial/serial_port.h"
#include "smart/ui/panel_audio_operations.h"
#include "smart/ui/panel_controller.h"
#include "smart/ui/panel_patch.h"
#include "smart/ui/spp_file_transfers.h"

namespace smart = tarvo::smart;
namespace qtp = tarvo::qtplatform;

#ifndef TARVO_VERSION
#define TARVO_VERSION "?.?.?.?"
#endif

int main(int argc, char** argv) {
  const std::string version = TARVO_VERSION;
  CLI::App cli{"TVSmart " + version + ": control panel for the Tarvo Bluetooth serial-port module.",
               "TVSmart"};
  cli.set_version_flag("--version", "TVSmart " + version);
  std::string port;
  uint32_t speed = 0;
  bool connect_at_start = false;
  std::vector<std::string> press;
  int press_interval_ms = 2500;
  std::string screenshot;
  qtp::WindowScriptOptions script;
  script.program = QStringLiteral("TVSmart");
  cli.add_option("--port", port,
                 "Preselect the module's port: COM1 to COM20, the path of a serial device, or "
                 "rfc2217://HOST:PORT")
      ->type_name("COMn|PATH");
  cli.add_option("--speed", speed, "Preselect the speed (2400 to 921600)")
      ->type_name("N")
      ->check(CLI::IsMember(
          std::vector<uint32_t>(smart::kSpeedEntries.begin(), smart::kSpeedEntries.end())));
  cli.add_flag("--connect", connect_at_start, "Connect at start, as \"Connect\" does");
  cli.add_option("--press", press,
                 "Once started, press the button with this name (\"Inquiry\", \"Get Names\", ...); "
                 "repeat for more, pressed --press-interval apart")
      ->type_name("CAPTION");
  cli.add_option("--press-interval", press_interval_ms, "Milliseconds between two --press")
      ->type_name("MS");
  cli.add_option("--screenshot", screenshot,
                 "Save a picture of the window to FILE shortly after start (after the last "
                 "--press), then close")
      ->type_name("FILE");
  cli.add_option("--screenshot-delay", script.screenshot_delay_ms,
                 "Milliseconds from start (or the last --press) to the picture (default 1500)")
      ->type_name("MS");
  cli.add_flag("--exit-when-shown", script.exit_when_shown,
               "Print \"shown <monotonic ns>\" when the window is first painted, then close "
               "(start-up timing)");
  CLI11_PARSE(cli, argc, argv);

  int com_index = -1;
  std::smatch match;
  if (std::regex_match(port, match, std::regex("COM([0-9]+)", std::regex::icase))) {
    const int number = std::stoi(match[1]);
    if (number < 1 || number > static_cast<int>(smart::kComPortEntries.size())) {
      std::fprintf(stderr, "TVSmart: --port %s: COM1 to COM20\n", port.c_str());
      return 2;
    }
    com_index = number - 1;
  }

  qtp::GuardedApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("TVSmart"));
  QApplication::setApplicationVersion(QString::fromStdString(version));
  QApplication::setWindowIcon(smart::LedIcon(smart::LedShape::kDot, 64));

  qtp::QtUserDialogs dialogs;
  qtp::QtTimerFactory timers;
  tarvo::platform::Clock& clock = tarvo::platform::SystemClock();
  smart::PanelApp panel(clock, timers, dialogs);
  panel.idle_poll_period = smart::kIdlePollPeriod;
  // An idle panel sleeps until the module sends something or the user acts.
  smart::PanelWakeOnArrival wake_on_arrival(panel);
  smart::PanelController controller(panel, clock);
  smart::PanelAudioOperations audio(panel);
  controller.SetAudioOperations(&audio);
  smart::PanelPatch patch(panel);
  controller.SetPatchOperations(&patch);
  if (!port.empty() && com_index < 0) {
    // A port name (a device path, rfc2217://HOST:PORT) stands in for the chosen COM port.
    controller.SetLineOpener([port] { return smart::OpenNamedLine(port); });
  }
  if (com_index >= 0) controller.SelectComPort(com_index);
  for (std::size_t i = 0; speed != 0 && i < smart::kSpeedEntries.size(); ++i) {
    if (smart::kSpeedEntries[i] == speed) controller.SelectSpeed(static_cast<int>(i));
  }

  smart::PanelDialog dialog(controller);
  dialogs.SetParent(&dialog);
  smart::QtTransferWindowHost transfer_windows(controller, &dialog, &dialogs);
  smart::SppFileTransfers transfers(panel, transfer_windows);
  controller.SetTransferOperations(&transfers);
  script.screenshot = QString::fromStdString(screenshot);
  // A scripted run ends without the closing question.
  script.finish = [] { QApplication::exit(0); };
  if (!press.empty()) {
    script.screenshot_delay_ms += static_cast<int>(press.size()) * press_interval_ms;
  }
  auto* window_script = new qtp::WindowScript(dialog, script);
  dialog.show();
  if (connect_at_start) {
    QTimer::singleShot(0, &dialog, [&controller, &dialog] {
      controller.ConnectClicked();
      dialog.ShowState();
    });
  }
  for (std::size_t i = 0; i < press.size(); ++i) {
    QTimer::singleShot(static_cast<int>(i + 1) * press_interval_ms, &dialog, [&dialog, &press, i] {
      for (auto* button : dialog.findChildren<QAbstractButton*>()) {
        if (button->accessibleName() == QString::fromStdString(press[i]) && button->isEnabled()) {
          button->click();
          return;
        }
      }
      std::fprintf(stderr, "TVSmart: no button \"%s\"\n", press[i].c_str());
    });
  }
  window_script->Run();
  QObject::connect(&dialog, &QDialog::finished, &app, &QApplication::quit);
  return QApplication::exec();
}
