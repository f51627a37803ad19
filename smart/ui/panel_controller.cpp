#include "smart/ui/panel_controller.h"

#include <algorithm>

#include <fmt/format.h>

#include "proto/opcodes.h"
#include "smart/module/address_text.h"
#include "smart/module/command_builders.h"
#include "smart/module/data_senders.h"
#include "smart/module/setup_entries.h"
#include "smart/module/spp_link.h"
#include "smart/ui/address_entry.h"
#include "smart/ui/config_file.h"

namespace tarvo::smart {
namespace {

constexpr platform::MessageIcon kNoIcon = platform::MessageIcon::kNone;
constexpr platform::MessageIcon kError = platform::MessageIcon::kError;
constexpr uint8_t kSppPort = 1;
constexpr uint16_t kVersionWithoutReport = 100;
constexpr uint16_t kVersionWithoutPatch = 500;

bool Valid(int index, std::size_t count) {
  return index >= 0 && static_cast<std::size_t>(index) < count;
}

std::vector<uint8_t> Bytes(std::string_view text) {
  return {text.begin(), text.end()};
}

}  // namespace

/// PanelApp's packet log: the log file while "Save Log" is on, and the controller's observer.
class PanelController::LogAdapter final : public PacketLog {
 public:
  explicit LogAdapter(PanelController& owner) : owner_(owner) {}
  void LogSentPacket(uint8_t opcode, std::span<const uint8_t> payload) override {
    const auto type = static_cast<uint8_t>(proto::PacketType::kRequest);
    owner_.log_.LogSentPacket(type, opcode, payload);
    if (owner_.on_packet_) owner_.on_packet_(type, opcode, payload);
  }
  void LogReceivedPacket(const ReceivedPacket& packet) override {
    owner_.log_.LogReceivedPacket(packet.type, packet.opcode, packet.Payload());
    if (owner_.on_packet_) owner_.on_packet_(packet.type, packet.opcode, packet.Payload());
  }

 private:
  PanelController& owner_;
};

PanelController::PanelController(PanelApp& app, platform::Clock& clock)
    : app_(app), log_(clock, app.dialogs()), log_adapter_(std::make_unique<LogAdapter>(*this)) {
  controls_.services = app.service_enabled;
  controls_.no_eeprom = !app.has_eeprom;
  // The adapter always sees the packets; the log file itself writes only while it is on.
  app_.log = log_adapter_.get();
  app_.log_to_file = true;
  app_.view = this;
}

PanelController::~PanelController() {
  if (app_.view == this) app_.view = nullptr;
  if (app_.log == log_adapter_.get()) {
    app_.log = nullptr;
    app_.log_to_file = false;
  }
}

// ---- plumbing ----

template <typename Action>
auto PanelController::Guarded(Action&& action) -> decltype(action()) {
  using Result = decltype(action());
  try {
    if constexpr (std::is_void_v<Result>) {
      action();
      Changed();
    } else {
      Result result = action();
      Changed();
      return result;
    }
  } catch (const CSerialException& error) {
    ReportPortError(error);
    Changed();
    if constexpr (!std::is_void_v<Result>) return Result{};
  }
}

std::string PanelController::PortLabel() const {
  if (!port_label_.empty()) return port_label_;
  return Valid(controls_.com_port, kComPortEntries.size())
             ? std::string(kComPortEntries[static_cast<std::size_t>(controls_.com_port)])
             : std::string("COM port");
}

void PanelController::ReportPortError(const CSerialException& error) {
  std::string reason = error.ErrorText();
  if (reason.empty()) reason = "error " + std::to_string(error.error());
  // Errors of an open device already begin with its path; others get the port's name in front.
  const std::string label = PortLabel();
  const std::string text =
      reason.starts_with(label + ":") ? reason : fmt::format("{}: {}", label, reason);
  app_.dialogs().ShowMessage(text, kPortErrorCaption, kError);
}

void PanelController::Changed() {
  if (on_change_) on_change_();
}

void PanelController::AppendStatus(std::string line) {
  if (status_list_.size() == kStatusListLimit) status_list_.pop_front();
  status_list_.push_back(std::move(line));
  lists_changed_ = true;
  if (on_status_) on_status_(status_list_.back());
}

void PanelController::TakeStatusLines(bool filtered) {
  if (!app_.status.Pending()) return;
  for (std::string& line : app_.status.Take()) {
    if (!filtered) AppendStatus(std::move(line));
  }
}

void PanelController::NotAvailable() {
  app_.dialogs().ShowMessage(kNotAvailable, "", kError);
}

// ---- port, speed, edits ----

void PanelController::SelectComPort(int index) {
  controls_.com_port = index;
  indicators_.default_button = DefaultButton::kConnect;
  Changed();
}

void PanelController::SelectSpeed(int index) {
  controls_.speed = index;
  indicators_.default_button = DefaultButton::kConnect;
  Changed();
}

void PanelController::FocusEdit(PanelEdit edit) {
  switch (edit) {
    case PanelEdit::kAddress: indicators_.default_button = DefaultButton::kSetBdAddr; break;
    case PanelEdit::kName: indicators_.default_button = DefaultButton::kSetName; break;
    case PanelEdit::kPin: indicators_.default_button = DefaultButton::kSetPin; break;
    case PanelEdit::kSppData: indicators_.default_button = DefaultButton::kSend; break;
  }
  Changed();
}

void PanelController::ConnectClicked() {
  indicators_.default_button = DefaultButton::kClose;
  if (!app_.ModulePort.IsOpen()) {
    ConnectOptions options;
    options.com_number = Valid(controls_.com_port, kComPortEntries.size())
                             ? static_cast<unsigned>(controls_.com_port) + 1
                             : 0;
    options.baud = Valid(controls_.speed, kSpeedEntries.size())
                       ? kSpeedEntries[static_cast<std::size_t>(controls_.speed)]
                       : 115200;
    options.auto_baud = controls_.auto_baud;
    if (!options.auto_baud) controls_.scan_mode = kScanBoth;
    bool connected = false;
    try {
      std::shared_ptr<platform::SerialLine> line;
      if (line_opener_) line = line_opener_();
      connected = app_.Connect(options, std::move(line));
      if (connected && line_opener_) port_label_ = app_.ModulePort.Name();
      if (connected && !line_opener_) port_label_.clear();
    } catch (const CSerialException&) {
      app_.dialogs().ShowMessage("Failed to open COM Port!", "", kError);
    }
    if (connected) indicators_.connect_caption = "Disconnect";
    awaiting_restart_ = false;
  } else {
    app_.Disconnect();
    indicators_.connect_caption = "Connect";
    indicators_.select_patch_enabled = true;
    indicators_.no_eeprom_enabled = true;
    indicators_.patch_path_enabled = true;
    indicators_.auto_baud_enabled = true;
    NoEepromAction();
    awaiting_restart_ = false;
  }
  // The opened and closed lines go to the list at once, not with the next poll.
  TakeStatusLines(false);
  Changed();
}

void PanelController::NoEepromAction() {
  app_.has_eeprom = !controls_.no_eeprom;
  indicators_.general_init_enabled = !controls_.no_eeprom;
  indicators_.patch_now_enabled = !controls_.no_eeprom;
}

void PanelController::NoEepromClicked(bool checked) {
  controls_.no_eeprom = checked;
  NoEepromAction();
  Changed();
}

void PanelController::AutoBaudClicked(bool checked) {
  controls_.auto_baud = checked;
  Changed();
}

// ---- patch and file transfer: carried out elsewhere ----

void PanelController::SelectPatchClicked() {
  if (!patch_) return NotAvailable();
  Guarded([this] {
    const std::string path = patch_->SelectPatch();
    if (!path.empty()) controls_.patch_path = path;
  });
}

bool PanelController::PatchNowClicked() {
  if (!patch_) {
    NotAvailable();
    return false;
  }
  return Guarded([this] {
    patch_->PatchNow();
    return true;
  });
}

bool PanelController::SendFileClicked() {
  if (!transfer_) {
    NotAvailable();
    return false;
  }
  return Guarded([this] {
    transfer_->SendFile();
    return true;
  });
}

bool PanelController::SaveFileClicked() {
  if (!transfer_) {
    NotAvailable();
    return false;
  }
  return Guarded([this] {
    transfer_->SaveFile();
    return true;
  });
}

// ---- module setup ----

void PanelController::GeneralInitClicked() {
  const auto answer = app_.dialogs().AskYesNo(kAskGeneralInit, "", platform::MessageIcon::kQuestion,
                                              platform::Answer::kYes);
  if (answer != platform::Answer::kYes || !app_.ModulePort.IsOpen()) return;
  Guarded([this] {
    indicators_.wait_cursor = true;
    StartGeneralInit(app_);
    controls_.services = {};
    app_.service_enabled = {};
    controls_.class_of_device = -1;
    controls_.scan_mode = kScanBoth;
    const std::size_t length =
        std::min<std::size_t>(app_.local_name_length, app_.local_name.size());
    const auto end = app_.local_name.begin() + static_cast<std::ptrdiff_t>(length);
    controls_.name.assign(app_.local_name.begin(), std::find(app_.local_name.begin(), end, 0));
    controls_.pin.clear();
  });
}

void PanelController::SendResetAwaitingRestart() {
  awaiting_restart_ = true;
  SendReset(app_);
}

void PanelController::RunReset() {
  if (app_.has_eeprom) {
    app_.CurrentOperation = 0;
    SendResetAwaitingRestart();
    return;
  }
  indicators_.wait_cursor = true;
  StartReset(app_);
}

void PanelController::ResetClicked() {
  Guarded([this] { RunReset(); });
}

AddressOutcome PanelController::SetBdAddrClicked() {
  indicators_.default_button = DefaultButton::kClose;
  const AddressEntry entry = ParseAddressEntry(controls_.address);
  if (entry.error == AddressEntryError::kLength) {
    Changed();
    return AddressOutcome::kIgnored;
  }
  if (entry.error == AddressEntryError::kNotHexDigit) {
    app_.dialogs().ShowMessage(kAddressNotHex, "", kError);
    Changed();
    return AddressOutcome::kRejected;
  }
  return Guarded([this, &entry] {
    app_.local_address = entry.address;
    controls_.address = PanelAddressText(entry.address);
    SendChangeLocalBdAddress(app_, entry.address);
    return AddressOutcome::kSent;
  });
}

bool PanelController::SetNameClicked() {
  indicators_.default_button = DefaultButton::kClose;
  if (controls_.name.size() > PanelApp::kNameSize) {
    app_.dialogs().ShowMessage(kNameTooLong, "", kError);
    Changed();
    return false;
  }
  return Guarded([this] {
    app_.local_name.fill(0);
    std::copy(controls_.name.begin(), controls_.name.end(), app_.local_name.begin());
    app_.local_name_length = static_cast<uint8_t>(controls_.name.size() + 1);
    return SendWriteLocalName(app_);
  });
}

bool PanelController::SetPinClicked() {
  indicators_.default_button = DefaultButton::kClose;
  if (controls_.pin.size() > kMaxPinLength) {
    app_.dialogs().ShowMessage(kPinTooLong, "", kError);
    Changed();
    return false;
  }
  return Guarded([this] {
    app_.pin.fill(0);
    std::copy(controls_.pin.begin(), controls_.pin.end(), app_.pin.begin());
    app_.pin_length = static_cast<uint8_t>(controls_.pin.size());
    return SendSetFixedPin(app_);
  });
}

void PanelController::RunScanMode() {
  if (!Valid(controls_.scan_mode, kScanModeEntries.size())) return;
  const ScanModeEntry& entry = kScanModeEntries[static_cast<std::size_t>(controls_.scan_mode)];
  if (controls_.scan_mode == kScanNone) {
    // "None" is sent like the others but reported by no line.
    app_.scan_connectable = entry.connectable;
    app_.scan_discoverable = entry.discoverable;
    SendSetScanMode(app_);
  } else {
    app_.SetScanMode(entry.connectable, entry.discoverable);
  }
}

void PanelController::ScanModeSelected(int index) {
  controls_.scan_mode = index;
  Guarded([this] { RunScanMode(); });
}

void PanelController::ServiceClicked(ServiceBox box, bool checked) {
  const auto record = static_cast<uint8_t>(box);
  controls_.services[record] = checked;
  if (!app_.ModulePort.IsOpen()) {
    app_.dialogs().ShowMessage(kNoLocalDevice, "", kError);
    Changed();
    return;
  }
  Guarded([this, record] {
    app_.service_enabled = controls_.services;
    StartEnableService(app_, record, controls_.services[record]);
  });
}

void PanelController::ClassOfDeviceClicked(int choice) {
  if (!app_.ModulePort.IsOpen()) {
    app_.dialogs().ShowMessage(kNoLocalDevice, "", kError);
    Changed();
    return;
  }
  controls_.class_of_device = choice;
  Guarded([this] {
    // With no choice the bytes stored last go out again.
    if (Valid(controls_.class_of_device, kClassOfDeviceEntries.size())) {
      app_.class_of_device =
          kClassOfDeviceEntries[static_cast<std::size_t>(controls_.class_of_device)].bytes;
    }
    SendStoreClassOfDevice(app_);
  });
}

void PanelController::RunForceMaster(bool checked) {
  if (!app_.ModulePort.IsOpen()) return;
  app_.CurrentOperation = 120;
  SendForceMasterRole(app_, checked);
  app_.force_master = checked;
}

void PanelController::ForceMasterClicked(bool checked) {
  if (app_.CurrentOperation != 110) {
    const auto answer = app_.dialogs().AskYesNo(
        kAskForceMaster, "", platform::MessageIcon::kQuestion, platform::Answer::kYes);
    if (answer != platform::Answer::kYes) {
      controls_.force_master = !checked;
      Changed();
      return;
    }
  }
  controls_.force_master = checked;
  Guarded([this, checked] { RunForceMaster(checked); });
}

void PanelController::UartBreakClicked() {
  Guarded([this] { app_.UartBreak(); });
}

// ---- inquiry and links ----

void PanelController::InquiryClicked() {
  if (!app_.ModulePort.IsOpen()) {
    app_.dialogs().ShowMessage(kNoLocalDevice, "", kError);
    return;
  }
  Guarded([this] {
    indicators_.wait_cursor = true;
    StartInquiry(app_);
  });
}

void PanelController::GetNamesClicked() {
  if (!app_.ModulePort.IsOpen()) {
    app_.dialogs().ShowMessage(kNoLocalDevice, "", kError);
    return;
  }
  Guarded([this] {
    indicators_.wait_cursor = true;
    StartNameCollection(app_);
  });
}

void PanelController::SppConnectClicked() {
  indicators_.default_button = DefaultButton::kClose;
  if (app_.port_open[kSppPort]) {
    Guarded([this] { SendReleaseLink(app_, kSppPort); });
    return;
  }
  if (!Valid(controls_.device, app_.inquiry.device_count)) {
    app_.dialogs().ShowMessage(kSelectDevice, "", kError);
    Changed();
    return;
  }
  Guarded([this] {
    app_.links[0].address = app_.inquiry[static_cast<std::size_t>(controls_.device)].address;
    StartSppLink(app_, controls_.dun);
  });
}

bool PanelController::SendClicked() {
  if (!app_.port_open[kSppPort]) {
    app_.dialogs().ShowMessage(kNoSppConnection, "", kError);
    return false;
  }
  std::vector<uint8_t> data = Bytes(controls_.spp_data);
  if (app_.dial_up_service) data.push_back('\r');
  if (data.size() > kMaxSppDataLength) {
    app_.dialogs().ShowMessage(kSppDataTooLong, "", kError);
    return false;
  }
  return Guarded([this, &data] { return SendSppData(app_, kSppPort, data); });
}

void PanelController::TransparentClicked() {
  auto& dialogs = app_.dialogs();
  if (!app_.ModulePort.IsOpen()) {
    dialogs.ShowMessage(kNoLocalDeviceTransparent, kUartConnectionCaption, kError);
  } else if (!app_.port_open[kSppPort]) {
    dialogs.ShowMessage(kTransparentNeedsLink, kNoSppLinkCaption, kError);
  } else if (app_.TransparentMode) {
    dialogs.ShowMessage(kAlreadyTransparent, kTransparentCaption, kError);
  } else {
    Guarded([this] { SendTransparentMode(app_, kSppPort); });
  }
}

void PanelController::ModemPortSelected(int index) {
  controls_.modem_port = index;
  app_.ModemPortNumber =
      Valid(index, kComPortEntries.size()) ? static_cast<uint8_t>(index + 1) : uint8_t{0};
  Changed();
}

void PanelController::StatusFilterClicked(bool checked) {
  controls_.status_filter = checked;
  Changed();
}

// ---- files ----

void PanelController::SaveLogClicked(bool checked) {
  controls_.save_log = checked;
  if (checked) {
    controls_.save_log = log_.StartLog();
  } else {
    log_.StopLog();
  }
  Changed();
}

void PanelController::SaveConfigClicked() {
  SaveConfig(app_.dialogs(), CaptureConfiguration(app_, controls_, spare_services_));
  Changed();
}

void PanelController::LoadConfigClicked() {
  ConfigLoadContext context;
  context.module_port_open = app_.ModulePort.IsOpen();
  context.firmware_version = app_.firmware_version;
  context.has_eeprom = app_.has_eeprom;
  const ConfigLoadPlan plan =
      LoadConfig(app_.dialogs(), context, CaptureConfiguration(app_, controls_, spare_services_));
  for (const ConfigLoadStep step : plan.steps) {
    // A RESET that precedes a file the user then cancels still goes out.
    if (!plan.configuration && step != ConfigLoadStep::kSendReset) break;
    RunLoadStep(step, plan);
  }
  Changed();
}

void PanelController::RunLoadStep(ConfigLoadStep step, const ConfigLoadPlan& plan) {
  using enum ConfigLoadStep;
  const PanelConfiguration* config = plan.configuration ? &*plan.configuration : nullptr;
  switch (step) {
    case kSendReset: Guarded([this] { SendResetAwaitingRestart(); }); break;
    case kShowSettings: ApplyConfiguration(*config, app_, controls_, spare_services_); break;
    case kLoadPatch:
      if (patch_) {
        Guarded([this] { patch_->LoadPatch(controls_.patch_path); });
      } else {
        NotAvailable();
      }
      break;
    case kShowNameAndPin:
      controls_.name = ConfigNameText(*config);
      controls_.pin = ConfigPinText(*config);
      break;
    case kSetLocalAddress:
      controls_.address = AddressEntryText(config->local_address);
      SetBdAddrClicked();
      break;
    case kSetName: SetNameClicked(); break;
    case kSetPin: SetPinClicked(); break;
    case kEnableSpp: ServiceClicked(ServiceBox::kSpp, controls_.services[0]); break;
    case kEnableDunGw: ServiceClicked(ServiceBox::kDunGw, controls_.services[1]); break;
    case kEnableVoiceGw: ServiceClicked(ServiceBox::kVoiceGw, controls_.services[2]); break;
    case kEnableHeadset: ServiceClicked(ServiceBox::kHeadset, controls_.services[3]); break;
    case kStoreClassOfDevice: ClassOfDeviceClicked(controls_.class_of_device); break;
    case kSetScanMode: ScanModeSelected(controls_.scan_mode); break;
    case kCheckUseStoredDevice: controls_.use_stored_device = true; break;
    case kShowReport:
      app_.dialogs().ShowMessage(plan.report, "", plan.report == kConfigLoaded ? kNoIcon : kError);
      break;
    case kForceMaster:
      app_.CurrentOperation = 110;
      ForceMasterClicked(controls_.force_master);
      break;
  }
}

bool PanelController::CloseClicked() {
  return app_.dialogs().AskYesNo(kAskClose, "", platform::MessageIcon::kQuestion,
                                 platform::Answer::kYes) == platform::Answer::kYes;
}

// ---- voice gateway and headset ----

void PanelController::UseStoredDeviceClicked(bool checked) {
  controls_.use_stored_device = checked;
  app_.use_stored_device = checked;
  Changed();
}

void PanelController::PairingModeClicked(bool checked) {
  controls_.pairing_mode = checked;
  // The flag lets the next ACL from a gateway end pairing (the headset's state 40).
  app_.awaiting_gateway = checked;
  controls_.scan_mode =
      app_.firmware_version < kVersionWithoutPatch ? kScanBothInterlaced : kScanBoth;
  Guarded([this] { RunScanMode(); });
}

bool PanelController::AudioClicked(AudioButton button) {
  if (!audio_) {
    NotAvailable();
    return false;
  }
  return Guarded([this, button] {
    audio_->Press(button, controls_.device, controls_.use_stored_device);
    return true;
  });
}

// ---- refresh ----

void PanelController::ShowLocalInformation() {
  app_.CurrentOperation = 0;
  const std::size_t length = std::min<std::size_t>(app_.local_name_length, app_.local_name.size());
  const auto name_end = app_.local_name.begin() + static_cast<std::ptrdiff_t>(length);
  controls_.name.assign(app_.local_name.begin(), std::find(app_.local_name.begin(), name_end, 0));
  controls_.address = PanelAddressText(app_.local_address);
  const std::size_t pin_length = std::min<std::size_t>(app_.pin_length, PanelApp::kPinSize);
  controls_.pin.assign(app_.pin.begin(),
                       app_.pin.begin() + static_cast<std::ptrdiff_t>(pin_length));
  ReleaseWaitCursor();
  // A module that never reported its version does so when it restarts.
  if (app_.firmware_version < kVersionWithoutReport) SendResetAwaitingRestart();
}

void PanelController::AnswerPinRequest() {
  app_.CurrentOperation = 0;
  const proto::BdAddress address = app_.pin_request_address;
  const auto reply = app_.dialogs().InputText(kPinRequestCaption, kPinRequestPrompt, "");
  if (reply && reply->size() > kMaxPinReplyLength) {
    app_.dialogs().ShowMessage(kPinReplyTooLong, kPinRequestCaption, kError);
  } else if (reply) {
    pin_reply_ = *reply;
  }
  SendGetPin(app_, address, Bytes(pin_reply_));
}

void PanelController::FillDeviceCombo() {
  devices_.clear();
  lists_changed_ = true;
  for (std::size_t i = 0; i < app_.inquiry.device_count; ++i) {
    const InquiryEntry& e = app_.inquiry[i];
    const auto& c = e.class_of_device;
    devices_.push_back(fmt::format("{}, {:02x}{:02x}{:02x}, {}", PanelAddressText(e.address), c[2],
                                   c[1], c[0], e.NameText()));
  }
  controls_.device = devices_.empty() ? -1 : 0;
}

void PanelController::ShowPortsState() {
  indicators_.spp_connect_caption = app_.port_open[kSppPort] ? "Disconnect" : "Connect";
  indicators_.spp_led = app_.port_open[1];
  indicators_.dun_led = app_.port_open[2];
  indicators_.hsag_led = app_.port_open[3];
  indicators_.hs_led = app_.port_open[4];
}

void PanelController::RefreshPanel() {
  const PanelControls controls_before = controls_;
  const PanelIndicators indicators_before = indicators_;
  lists_changed_ = false;
  try {
    // The file transfer and the modem bridge advanced in the poll before this refresh.
    TakeStatusLines(controls_.status_filter && app_.dun_state >= 2);

    switch (app_.CurrentOperation) {
      case 43: ShowLocalInformation(); break;
      case 200: AnswerPinRequest(); break;
      case 109:
      case 120:
        FillDeviceCombo();
        if (app_.CurrentOperation == 120) {
          RunReset();
        } else {
          app_.CurrentOperation = 0;
        }
        ReleaseWaitCursor();
        break;
      default: break;
    }

    // The audio machines ran their part of the refresh before this one (the ring every second,
    // the headset LED, the end of pairing mode); the controls only follow them.
    if (controls_.pairing_mode && !app_.awaiting_gateway) {
      controls_.pairing_mode = false;
      controls_.scan_mode = app_.firmware_version < kVersionWithoutPatch
                                ? kScanConnectableInterlaced
                                : kScanConnectable;
    }
    if (app_.use_stored_device) controls_.use_stored_device = true;

    if (app_.ports_changed) {
      ShowPortsState();
      app_.ports_changed = false;
    }
    if (app_.acl_changed) {
      indicators_.acl_count = fmt::format("{:02x}", app_.acl_count);
      indicators_.acl_led = app_.acl_count > 0;
      app_.acl_changed = false;
    }
    indicators_.hs_led = app_.headset_led_lit;
    if (app_.module_ready) {
      app_.module_ready = false;
      awaiting_restart_ = false;
      const bool without_patch = app_.firmware_version > kVersionWithoutPatch;
      indicators_.select_patch_enabled = !without_patch;
      indicators_.no_eeprom_enabled = !without_patch;
      indicators_.patch_path_enabled = !without_patch;
      indicators_.auto_baud_enabled = !without_patch;
      if (without_patch) {
        indicators_.patch_now_enabled = false;
        indicators_.general_init_enabled = true;
      } else {
        NoEepromAction();
      }
    }
    // A log file that failed to write has closed itself.
    if (controls_.save_log && !log_.IsOn()) controls_.save_log = false;
  } catch (const CSerialException& error) {
    ReportPortError(error);
  }
  // The poll runs every millisecond; the dialog hears only of refreshes that changed something.
  if (lists_changed_ || controls_ != controls_before || !(indicators_ == indicators_before)) {
    Changed();
  }
}

}  // namespace tarvo::smart
