#pragma once
// WorkbenchApp: the workbench without its windows. It owns what lives as long as the main window
// (the UART with its log, packet channel and definition files in a PortStack, the packet editor,
// the command directory and the settings) and runs the start-up and shutdown sequences with their
// questions. What only a window can do (caption, about box, status bar) goes through
// WorkbenchWindow.
//
// The program:
//   1. creates its windows hidden and a WorkbenchApp (the main window implements WorkbenchWindow
//      and delivers the UART's posted notifications to HandleNotification on its thread);
//   2. calls Start(); when it returns false, calls Shutdown() and ends;
//   3. shows the main window; on every close request calls Shutdown(), and closes only when it
//      returns true.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/clock.h"
#include "platform/user_dialogs.h"
#include "vezazodir/main/command_directory.h"
#include "vezazodir/main/packet_editor.h"
#include "vezazodir/main/packet_link.h"
#include "vezazodir/main/port_stack.h"
#include "vezazodir/main/uart_settings.h"
#include "vezazodir/main/workbench_settings.h"

namespace tarvo::vezazodir {

/// What the core asks of the main window.
class WorkbenchWindow {
 public:
  virtual ~WorkbenchWindow() = default;
  /// The main window's caption.
  virtual void SetCaption(std::string_view caption) = 0;
  /// The about box's Label_Version.
  virtual void SetVersionText(std::string_view version) = 0;
  /// The status bar's one panel.
  virtual void SetStatusText(std::string_view text) = 0;
};

struct WorkbenchOptions {
  /// The settings file (the program's directory, the XDG config directory or --settings FILE).
  std::filesystem::path settings_path;
  /// --defs DIR: where Command.def and Event.def are read; nullopt for the usual search order.
  std::optional<std::filesystem::path> definitions_folder;
  /// The version text; nullopt shows "?.?.?.?".
  std::optional<std::string> version;
};

class WorkbenchApp {
 public:
  WorkbenchApp(WorkbenchOptions options, platform::UserDialogs& dialogs,
               platform::Clipboard& clipboard, platform::Clock& clock, NotificationPoster poster,
               WorkbenchWindow& window);
  /// Closes the port (its threads end) if Shutdown did not.
  ~WorkbenchApp();
  WorkbenchApp(const WorkbenchApp&) = delete;
  WorkbenchApp& operator=(const WorkbenchApp&) = delete;

  /// Start-up with the main window hidden: the settings file ("InterpretTraffic", "LastFile"),
  /// the command directory of "LastFile" (the shipped sample when that is the default
  /// "commands.dir" and does not exist), the UART settings, the version text, Event.def then
  /// Command.def, and, when both loaded, the port. False when a definition file could not be
  /// loaded: the program must then run Shutdown and end.
  bool Start();

  /// Closing the main window (also "&Exit"): asks "Save changes to Commands?" when the directory
  /// changed, closes both log files and the port, writes the settings. False when the user chose
  /// Cancel: the window stays open and nothing was closed. A save that fails (not one the user
  /// cancelled) asks again. Once it returned true it does nothing more.
  bool Shutdown();

  /// A notification the UART threads posted, on the main window's thread: received items are
  /// drained into the log; finished writes go to the handler set below (the binary file sender); a
  /// lost device closes the port, shows "UART closed" in the status panel and tells why. The poster
  /// is called from the UART threads until the port closes (Shutdown, or first thing in the
  /// destructor); a queued call that arrives after the app is gone must be dropped.
  void HandleNotification(Notification notification) { stack_.HandleNotification(notification); }
  void SetTxDoneHandler(std::function<void()> handler) {
    stack_.SetTxDoneHandler(std::move(handler));
  }

  /// The configuration form's controls; the form copies its controls here whenever it closes
  /// (with "OK" or not), since they are written to the settings file at exit.
  UartSettings& uart_settings() { return uart_settings_; }
  /// ApplyUartSettings: "OK" of the configuration form (and start-up). True when the port opened.
  bool ApplyUartSettings();
  /// The status panel's text as last set ("UART Status" until the first open).
  const std::string& status_text() const { return status_text_; }

  UartPort& port() { return stack_.port(); }
  TrafficLog& log() { return stack_.log(); }
  PacketChannel& channel() { return stack_.channel(); }
  DefinitionFiles& definitions() { return stack_.definitions(); }
  PacketEditor& editor() { return editor_; }
  CommandDirectory& directory() { return directory_; }
  WorkbenchSettings& settings() { return settings_; }

 private:
  void LoadStartDirectory(const std::string& last_file);
  void SaveSettings();
  void SetStatus(std::string text);

  WorkbenchOptions options_;
  platform::UserDialogs& dialogs_;
  WorkbenchWindow& window_;
  bool settings_readable_ = true;
  bool shut_down_ = false;
  std::string status_text_;

  WorkbenchSettings settings_;
  UartSettings uart_settings_;
  PortStack stack_;
  UartPacketLink link_;
  PacketEditor editor_;
  CommandDirectory directory_;
};

}  // namespace tarvo::vezazodir
