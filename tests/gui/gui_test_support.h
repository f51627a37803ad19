#pragma once
// A workbench main window for widget tests: a fresh working folder, a settings file, a ports file
// that points a COM number at a pty pair (the test plays the module on its master side), the
// shipped definition files, scripted dialogs and clipboard.

#include <QTemporaryDir>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/fakes/fake_user_dialogs.h"
#include "platform/forwarding_dialogs.h"
#include "platform/pty_pair.h"
#include "vezazodir/gui/main_form.h"

namespace tarvo::vezazodir::testing {

inline constexpr unsigned kTestComPort = 9;

/// The scripted dialogs, with a hook that runs while a message is "shown" (a real message box runs
/// a nested event loop there).
class HookedDialogs final : public platform::ForwardingUserDialogs {
 public:
  HookedDialogs() : platform::ForwardingUserDialogs(fake_) {}
  platform::FakeUserDialogs& fake() { return fake_; }
  void SetMessageHook(std::function<void()> hook) { message_hook_ = std::move(hook); }

  void ShowMessage(std::string_view text, std::string_view caption,
                   platform::MessageIcon icon) override {
    fake_.ShowMessage(text, caption, icon);
    if (message_hook_) message_hook_();
  }

 private:
  platform::FakeUserDialogs fake_;
  std::function<void()> message_hook_;
};

struct WorkbenchSetup {
  /// "[Settings]" lines; the port is COM9 unless a line says otherwise.
  std::string settings = "ComPort=9\n";
  /// The command directory file's text, written to "commands.dir" in the working folder.
  std::string commands =
      "#\r\n\"Reset\"\r\n02,52,08,00,00,5A,03\r\n#\r\n\"Setup\"\r\n{\r\n"
      "  #\r\n  \"Read name\"\r\n  02,52,00,00,00,52,03\r\n#\r\n}\r\n";
  /// COM9 points at the pty; false points it at a device that does not exist.
  bool port_exists = true;
  /// COM9 points at this device instead (the simulator's); no pty is made.
  std::string device;
};

class Workbench {
 public:
  /// Builds, starts and shows the main window. Check `started()` after.
  explicit Workbench(const WorkbenchSetup& setup = {});
  ~Workbench();

  bool started() const { return started_; }
  TMainForm& form() { return *form_; }
  platform::FakeUserDialogs& dialogs() { return dialogs_.fake(); }
  void SetMessageHook(std::function<void()> hook) { dialogs_.SetMessageHook(std::move(hook)); }
  platform::FakeClipboard& clipboard() { return clipboard_; }
  QString WorkingFile(const QString& name) const { return dir_.filePath(name); }
  /// Closes the main window as the user does (the core's shutdown runs); true when it closed.
  bool Close();

  /// The module's side: bytes the workbench wrote, waiting up to `timeout_ms` for `count`.
  std::vector<uint8_t> ModuleReads(std::size_t count, int timeout_ms = 3000);
  /// The module's side: bytes to the workbench.
  bool ModuleSends(const std::vector<uint8_t>& bytes);
  /// The module's side closes, as when the program playing it ends.
  void ModuleGoesAway() { pty_.reset(); }

 private:
  QTemporaryDir dir_;
  QString old_working_dir_;
  std::optional<platform::PtyPair> pty_;
  HookedDialogs dialogs_;
  platform::FakeClipboard clipboard_;
  std::unique_ptr<TMainForm> form_;
  bool started_ = false;
};

/// Types `text` into whatever has the keyboard focus, one key at a time.
void TypeKeys(const QString& text);

}  // namespace tarvo::vezazodir::testing
