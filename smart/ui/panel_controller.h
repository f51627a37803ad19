#pragma once
// PanelController: the panel dialog's operations without a windowing toolkit. It holds the values
// of the dialog's controls (PanelControls) and what the dialog shows beside them
// (PanelIndicators), runs each button's action against PanelApp and mirrors PanelApp into the
// controls after every poll (RefreshPanel). The Qt dialog binds its widgets to these and
// `tarvo module` drives the same actions.
//
// Messages and questions go through PanelApp's platform::UserDialogs. A port error raised by an
// action that sends without asking whether the port is open is shown as a message that names the
// port and the reason.

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "smart/module/panel_app.h"
#include "smart/module/panel_hooks.h"
#include "smart/ui/address_entry.h"
#include "smart/ui/config_file.h"
#include "smart/ui/forwarded_operations.h"
#include "smart/ui/panel_config_state.h"
#include "smart/ui/panel_controls.h"
#include "smart/ui/panel_log.h"

namespace tarvo::smart {

inline constexpr std::string_view kNoLocalDevice = "No Local Device connected.";
inline constexpr std::string_view kNoLocalDeviceTransparent = "No local device connected.";
inline constexpr std::string_view kUartConnectionCaption = "UART Connection";
inline constexpr std::string_view kTransparentNeedsLink =
    "Transparent Mode only possible on active SPP link.";
inline constexpr std::string_view kNoSppLinkCaption = "No SPP link";
inline constexpr std::string_view kAlreadyTransparent = "Device already in transparent mode";
inline constexpr std::string_view kTransparentCaption = "UART Transparent Mode";
inline constexpr std::string_view kNoSppConnection = "No SPP Connection.";
inline constexpr std::string_view kSelectDevice = "Please select a device from the Inquiry list";
inline constexpr std::string_view kNameTooLong = "Maximum length of the name is 30bytes!";
inline constexpr std::string_view kAskClose = "Are you sure you want to close the application?";
inline constexpr std::string_view kAskGeneralInit =
    "This will Restore to Factory settings and Reset the Hardware. Are you sure you want to "
    "continue?";
inline constexpr std::string_view kAskForceMaster =
    "A change in this setting will reset the device, all connections will be lost. Continue?";
inline constexpr std::string_view kPinRequestCaption = "Pin Request";
inline constexpr std::string_view kPinRequestPrompt = "Pin Code Request:";
// Limits of the command payloads, which the dialog's edits do not enforce.
inline constexpr std::size_t kMaxPinLength = 31;
inline constexpr std::size_t kMaxPinReplyLength = 30;
inline constexpr std::size_t kMaxSppDataLength = 330;
inline constexpr std::string_view kPinTooLong = "Maximum length of the PIN is 31 characters!";
inline constexpr std::string_view kPinReplyTooLong =
    "Maximum length of the PIN is 30 characters! The previous PIN is sent.";
inline constexpr std::string_view kSppDataTooLong = "Maximum length of the data is 330 bytes!";
inline constexpr std::string_view kPortErrorCaption = "COM Port Error";
inline constexpr std::string_view kNotAvailable = "This operation is not available yet.";

/// What "Set BDAddr" did.
enum class AddressOutcome : uint8_t { kSent, kIgnored, kRejected, kFailed };

class PanelController final : public PanelView {
 public:
  PanelController(PanelApp& app, platform::Clock& clock);
  ~PanelController() override;
  PanelController(const PanelController&) = delete;
  PanelController& operator=(const PanelController&) = delete;

  // --- binding ---
  /// The values of the controls: the widget layer writes them before an action.
  PanelControls& controls() { return controls_; }
  const PanelControls& controls() const { return controls_; }
  const PanelIndicators& indicators() const { return indicators_; }
  /// The device combo's lines.
  const std::vector<std::string>& devices() const { return devices_; }
  /// The status list, oldest first; the newest line is the selected one. It keeps the newest
  /// kStatusListLimit lines.
  const std::deque<std::string>& status_list() const { return status_list_; }
  static constexpr std::size_t kStatusListLimit = 10000;
  /// Runs after every action and refresh that may have changed controls or indicators.
  void SetChangeListener(std::function<void()> listener) { on_change_ = std::move(listener); }
  /// Runs for every line as it is appended to the status list.
  void SetStatusListener(std::function<void(const std::string&)> listener) {
    on_status_ = std::move(listener);
  }
  /// Runs for every packet written to the module (type 'R') and every packet the dispatcher
  /// handled, after it did.
  using PacketObserver =
      std::function<void(uint8_t type, uint8_t opcode, std::span<const uint8_t> payload)>;
  void SetPacketObserver(PacketObserver observer) { on_packet_ = std::move(observer); }
  void SetPatchOperations(PatchOperations* operations) { patch_ = operations; }
  void SetTransferOperations(TransferOperations* operations) { transfer_ = operations; }
  void SetAudioOperations(AudioOperations* operations) { audio_ = operations; }
  /// The line "Connect" uses instead of the device of the chosen COM port (tests, `tarvo module`
  /// with a device path). It may throw CSerialException.
  void SetLineOpener(std::function<std::shared_ptr<platform::SerialLine>()> opener) {
    line_opener_ = std::move(opener);
  }

  PanelApp& app() { return app_; }
  PanelLog& log() { return log_; }
  /// A RESET went out and the module has not announced itself since.
  bool AwaitingRestart() const { return awaiting_restart_; }
  /// The PIN the "Pin Request" dialog answers with.
  const std::string& pin_reply() const { return pin_reply_; }

  // --- actions ---
  void SelectComPort(int index);
  void SelectSpeed(int index);
  void FocusEdit(PanelEdit edit);
  void ConnectClicked();
  void NoEepromClicked(bool checked);
  void AutoBaudClicked(bool checked);
  void SelectPatchClicked();
  /// False when no patch operations are installed.
  bool PatchNowClicked();
  void GeneralInitClicked();
  void ResetClicked();
  AddressOutcome SetBdAddrClicked();
  /// False when nothing was sent.
  bool SetNameClicked();
  bool SetPinClicked();
  void ScanModeSelected(int index);
  void ServiceClicked(ServiceBox box, bool checked);
  void ClassOfDeviceClicked(int choice);
  void ForceMasterClicked(bool checked);
  void UartBreakClicked();
  void InquiryClicked();
  void GetNamesClicked();
  void SppConnectClicked();
  bool SendClicked();
  void TransparentClicked();
  bool SendFileClicked();
  bool SaveFileClicked();
  void ModemPortSelected(int index);
  void StatusFilterClicked(bool checked);
  void SaveLogClicked(bool checked);
  void SaveConfigClicked();
  void LoadConfigClicked();
  /// True when the user agreed to close.
  bool CloseClicked();
  void UseStoredDeviceClicked(bool checked);
  void PairingModeClicked(bool checked);
  /// False when no audio operations are installed.
  bool AudioClicked(AudioButton button);

  /// Mirrors PanelApp into the controls; PanelApp runs it after every poll.
  void RefreshPanel() override;
  /// A port error as a message that names the port and the reason; for the windows the dialog
  /// opens over the panel (the transfer windows), whose actions reach the port too.
  void ReportPortError(const CSerialException& error);

 private:
  class LogAdapter;

  /// Runs an action; a port error becomes a message naming the port, then the change listener.
  template <typename Action>
  auto Guarded(Action&& action) -> decltype(action());
  void Changed();
  void AppendStatus(std::string line);
  void TakeStatusLines(bool filtered);
  void NoEepromAction();
  void RunScanMode();
  void ReleaseWaitCursor() { indicators_.wait_cursor = false; }
  void SendResetAwaitingRestart();
  void RunReset();
  void RunForceMaster(bool checked);
  void FillDeviceCombo();
  void AnswerPinRequest();
  void ShowLocalInformation();
  void ShowPortsState();
  void RunLoadStep(ConfigLoadStep step, const ConfigLoadPlan& plan);
  void NotAvailable();
  std::string PortLabel() const;

  PanelApp& app_;
  PanelLog log_;
  std::unique_ptr<LogAdapter> log_adapter_;
  PanelControls controls_;
  PanelIndicators indicators_;
  std::vector<std::string> devices_;
  std::deque<std::string> status_list_;
  bool lists_changed_ = false;
  SpareServiceFlags spare_services_{};
  std::string pin_reply_;
  std::string port_label_;
  bool awaiting_restart_ = false;
  PatchOperations* patch_ = nullptr;
  TransferOperations* transfer_ = nullptr;
  AudioOperations* audio_ = nullptr;
  std::function<void()> on_change_;
  std::function<void(const std::string&)> on_status_;
  PacketObserver on_packet_;
  std::function<std::shared_ptr<platform::SerialLine>()> line_opener_;
};

}  // namespace tarvo::smart
