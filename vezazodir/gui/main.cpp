// TarvoVezazodir: the protocol workbench for the Tarvo module.

#include <CLI/CLI.hpp>
#include <QIcon>
#include <filesystem>
#include <iostream>

#include "platform/clock.h"
#include "qtplatform/guarded_application.h"
#include "qtplatform/qt_clipboard.h"
#include "qtplatform/qt_user_dialogs.h"
#include "vezazodir/gui/main_form.h"
#include "vezazodir/gui/scripted_session.h"
#include "vezazodir/main/program_version.h"
#include "vezazodir/main/workbench_settings.h"

namespace vz = tarvo::vezazodir;

int main(int argc, char** argv) {
  const std::string version = vz::VersionText(vz::ProgramVersion());
  CLI::App cli{"TarvoVezazodir " + version +
                   ": protocol workbench for the Tarvo Bluetooth serial-port module.\n"
                   "Settings file: TarvoVezazodir.ini in the program's folder when that is "
                   "writable, else $XDG_CONFIG_HOME/tarvo/TarvoVezazodir.ini.",
               "TarvoVezazodir"};
  cli.set_version_flag("--version", "TarvoVezazodir " + version);
  std::string settings;
  std::string defs;
  std::string screenshot;
  vz::ScriptOptions script;
  cli.add_option("--settings", settings, "Settings file to read and write")->type_name("FILE");
  cli.add_option("--defs", defs,
                 "Folder holding Command.def and Event.def (default: the working folder, then "
                 "the shipped copies)")
      ->type_name("DIR");
  cli.add_option("--send", script.send,
                 "Once started, send this command of the command directory (NAME or "
                 "FOLDER/NAME), as a double click does; repeat for more, sent 250 ms apart")
      ->type_name("COMMAND");
  cli.add_option("--screenshot", screenshot,
                 "Save a picture of the main window to FILE shortly after start, then close")
      ->type_name("FILE");
  cli.add_option("--screenshot-delay", script.screenshot_delay_ms,
                 "Milliseconds from start to the picture (default 1500)")
      ->type_name("MS");
  cli.add_flag("--exit-when-shown", script.exit_when_shown,
               "Print \"shown <monotonic ns>\" when the window is first painted, then close "
               "(start-up timing)");
  CLI11_PARSE(cli, argc, argv);

  tarvo::qtplatform::GuardedApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("TarvoVezazodir"));
  QApplication::setApplicationVersion(QString::fromStdString(version));
  QApplication::setWindowIcon(QIcon(QStringLiteral(":/vezazodir/tarvo-vezazodir.png")));

  vz::WorkbenchOptions options;
  options.settings_path =
      settings.empty() ? vz::SettingsPathFor(QCoreApplication::applicationDirPath().toStdString(),
                                             vz::ConfigHome())
                       : std::filesystem::path(settings);
  if (!defs.empty()) options.definitions_folder = defs;
  options.version = vz::ProgramVersion();

  tarvo::qtplatform::QtUserDialogs dialogs;
  tarvo::qtplatform::QtClipboard clipboard;
  vz::TMainForm form(std::move(options), dialogs, clipboard, tarvo::platform::SystemClock());
  dialogs.SetParent(&form);
  if (!form.Start()) return 1;

  script.screenshot = QString::fromStdString(screenshot);
  vz::ScriptedSession session(form, script);
  form.show();
  session.Run();
  return QApplication::exec();
}
