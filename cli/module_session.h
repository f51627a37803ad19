#pragma once
// ModuleSession: the control panel's core on a port for one `tarvo module` run. It connects as
// "Connect" does, runs actions through PanelController, waits until each has ended and remembers
// whether anything reported a failure. Status lines go to stdout as the status list gets them;
// messages become "CAPTION: TEXT" on stderr ("tarvo" for an empty caption).

#include <chrono>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include "cli/module_transfer_host.h"
#include "platform/timer_queue.h"
#include "platform/user_dialogs.h"
#include "smart/module/panel_app.h"
#include "smart/ui/panel_audio_operations.h"
#include "smart/ui/panel_controller.h"
#include "smart/ui/panel_patch.h"
#include "smart/ui/spp_file_transfers.h"

namespace tarvo::cli {

struct ModulePortOptions {
  std::string port;
  uint32_t speed = 115200;
  bool auto_baud = false;
  bool no_eeprom = false;
  std::string log;
  /// Chosen with "Select Patch" before "Connect", so an auto-baud connect downloads it.
  std::string patch;
  int timeout_ms = 10000;
};

inline constexpr std::string_view kNoAnswer = "No answer from the module.";

/// The user of a run: messages on stderr, questions answered so that the action is carried out,
/// file choosers answered from a queue the actions fill.
class ModuleDialogs final : public platform::UserDialogs {
 public:
  void QueueFileName(std::string name) { file_names_.push_back(std::move(name)); }
  int failures() const { return failures_; }
  void CountFailure() { ++failures_; }

  void ShowMessage(std::string_view text, std::string_view caption,
                   platform::MessageIcon icon) override;
  platform::Answer AskYesNo(std::string_view text, std::string_view caption,
                            platform::MessageIcon icon, platform::Answer default_answer) override;
  platform::Answer AskYesNoCancel(std::string_view text, std::string_view caption,
                                  platform::MessageIcon icon,
                                  platform::Answer default_answer) override;
  std::optional<std::string> InputText(std::string_view caption, std::string_view prompt,
                                       std::string_view initial) override;
  std::optional<std::string> OpenFileName(std::string_view title, std::string_view filter,
                                          std::string_view default_extension,
                                          std::string_view initial_name) override;
  std::optional<std::string> SaveFileName(std::string_view title, std::string_view filter,
                                          std::string_view default_extension,
                                          std::string_view initial_name) override;

 private:
  std::optional<std::string> NextFileName();
  std::deque<std::string> file_names_;
  int failures_ = 0;
};

class ModuleSession {
 public:
  explicit ModuleSession(const ModulePortOptions& options);
  ~ModuleSession();
  ModuleSession(const ModuleSession&) = delete;
  ModuleSession& operator=(const ModuleSession&) = delete;

  /// Opens the port, starts the log when asked, connects and waits for the first chain.
  bool Connect();
  void Disconnect();

  smart::PanelController& panel() { return panel_; }
  smart::PanelApp& app() { return app_; }
  ModuleDialogs& dialogs() { return dialogs_; }
  ModuleTransferHost& transfer_host() { return transfer_host_; }
  int failures() const { return dialogs_.failures(); }

  /// Runs the loop until the panel is idle: no chain, no pause, no restart awaited, no request
  /// without its confirm and no SPP link half open. False (after "No answer from the module.")
  /// when --timeout passes first, or when a failure was reported meanwhile.
  bool WaitUntilSettled();
  /// Runs the loop until `done`, a failure or the time-out. With `progress`, the time-out counts
  /// from its last change, so a long transfer that keeps moving is never cut short.
  bool WaitFor(const std::function<bool()>& done,
               const std::function<uint64_t()>& progress = nullptr);
  /// Runs the loop for `duration`; false when a failure was reported or the port closed meanwhile.
  bool RunFor(platform::Millis duration);

 private:
  bool Settled() const;
  /// Sleeps until the next timer is due, at most a millisecond.
  void Idle(platform::Millis now);
  void OnPacket(uint8_t type, uint8_t opcode, std::span<const uint8_t> payload);

  ModulePortOptions options_;
  platform::Clock& clock_;
  platform::TimerQueue timers_;
  ModuleDialogs dialogs_;
  smart::PanelApp app_;
  smart::PanelController panel_;
  smart::PanelAudioOperations audio_{app_};
  smart::PanelPatch patch_{app_};
  ModuleTransferHost transfer_host_{*this};
  // Closes a window left open before the panel and the port go.
  smart::SppFileTransfers transfers_{app_, transfer_host_};
  std::map<uint8_t, int> awaited_confirms_;
};

}  // namespace tarvo::cli
