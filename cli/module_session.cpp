#include "cli/module_session.h"

#include <algorithm>
#include <cstdio>

#include "cli/answered_break_line.h"
#include "platform/com_ports.h"
#include "platform/serial_device.h"
#include "proto/opcodes.h"
#include "smart/ui/failure_reports.h"

namespace tarvo::cli {

using platform::Answer;

void ModuleDialogs::ShowMessage(std::string_view text, std::string_view caption,
                                platform::MessageIcon) {
  if (!smart::IsSuccessMessage(text)) ++failures_;
  const std::string_view shown = caption.empty() ? std::string_view("tarvo") : caption;
  std::fprintf(stderr, "%.*s: %.*s\n", static_cast<int>(shown.size()), shown.data(),
               static_cast<int>(text.size()), text.data());
  std::fflush(stderr);
}

Answer ModuleDialogs::AskYesNo(std::string_view, std::string_view, platform::MessageIcon, Answer) {
  return Answer::kYes;
}

Answer ModuleDialogs::AskYesNoCancel(std::string_view, std::string_view, platform::MessageIcon,
                                     Answer) {
  return Answer::kYes;
}

std::optional<std::string> ModuleDialogs::InputText(std::string_view, std::string_view,
                                                    std::string_view) {
  return std::nullopt;
}

std::optional<std::string> ModuleDialogs::NextFileName() {
  if (file_names_.empty()) return std::nullopt;
  std::string name = std::move(file_names_.front());
  file_names_.pop_front();
  return name;
}

std::optional<std::string> ModuleDialogs::OpenFileName(std::string_view, std::string_view,
                                                       std::string_view, std::string_view) {
  return NextFileName();
}

std::optional<std::string> ModuleDialogs::SaveFileName(std::string_view, std::string_view,
                                                       std::string_view, std::string_view) {
  return NextFileName();
}

ModuleSession::ModuleSession(const ModulePortOptions& options)
    : options_(options),
      clock_(platform::SystemClock()),
      timers_(clock_),
      app_(clock_, timers_, dialogs_),
      panel_(app_, clock_) {
  panel_.SetAudioOperations(&audio_);
  panel_.SetPatchOperations(&patch_);
  panel_.SetTransferOperations(&transfers_);
  panel_.SetStatusListener([this](const std::string& line) {
    std::fprintf(stdout, "%s\n", line.c_str());
    std::fflush(stdout);
    if (smart::IsFailureStatusLine(line)) dialogs_.CountFailure();
  });
  panel_.SetPacketObserver([this](uint8_t type, uint8_t opcode, std::span<const uint8_t> payload) {
    OnPacket(type, opcode, payload);
  });
  panel_.SetLineOpener([port = options_.port]() -> std::shared_ptr<platform::SerialLine> {
    return std::make_shared<AnsweredBreakLine>(smart::OpenNamedLine(port));
  });
  smart::PanelControls& c = panel_.controls();
  const auto speed =
      std::find(smart::kSpeedEntries.begin(), smart::kSpeedEntries.end(), options_.speed);
  c.speed = static_cast<int>(speed - smart::kSpeedEntries.begin());
  c.auto_baud = options_.auto_baud;
  panel_.NoEepromClicked(options_.no_eeprom);
}

ModuleSession::~ModuleSession() {
  if (app_.ModulePort.IsOpen()) Disconnect();
}

void ModuleSession::OnPacket(uint8_t type, uint8_t opcode, std::span<const uint8_t> payload) {
  using proto::Opcode;
  if (type == static_cast<uint8_t>(proto::PacketType::kRequest)) {
    // RESET is answered by the module's restart, a PIN answer by nothing.
    if (opcode != +Opcode::RESET && opcode != +Opcode::GAP_GET_PIN) ++awaited_confirms_[opcode];
    return;
  }
  if (type != static_cast<uint8_t>(proto::PacketType::kConfirm)) return;
  if (auto it = awaited_confirms_.find(opcode); it != awaited_confirms_.end()) {
    if (--it->second <= 0) awaited_confirms_.erase(it);
  }
  if (!payload.empty() && smart::IsFailureConfirm(opcode, payload[0])) dialogs_.CountFailure();
}

bool ModuleSession::Connect() {
  if (!options_.log.empty()) {
    dialogs_.QueueFileName(options_.log);
    panel_.SaveLogClicked(true);
    if (!panel_.controls().save_log) return false;
  }
  if (!options_.patch.empty()) {
    const int before = failures();
    dialogs_.QueueFileName(options_.patch);
    panel_.SelectPatchClicked();
    if (failures() != before) return false;
  }
  panel_.ConnectClicked();
  if (!app_.ModulePort.IsOpen()) return false;
  // The plain chain ends with the name, address and PIN read; the auto-baud chain reads none of
  // them and ends when the module, back in Bluetooth mode, announces itself.
  return WaitFor([this] {
    if (!Settled()) return false;
    return options_.auto_baud ? app_.firmware_version != 0 : app_.local_name_length != 0;
  });
}

void ModuleSession::Disconnect() {
  if (app_.ModulePort.IsOpen()) panel_.ConnectClicked();
  if (panel_.controls().save_log) panel_.SaveLogClicked(false);
}

bool ModuleSession::Settled() const {
  return app_.CurrentOperation == 0 && !app_.Busy() && !panel_.AwaitingRestart() &&
         awaited_confirms_.empty() && (app_.spp_state == 0 || app_.spp_state == 5);
}

bool ModuleSession::WaitUntilSettled() {
  return WaitFor([this] { return Settled(); });
}

bool ModuleSession::WaitFor(const std::function<bool()>& done,
                            const std::function<uint64_t()>& progress) {
  const int failures_before = failures();
  const platform::Millis timeout{options_.timeout_ms};
  platform::Millis deadline = clock_.Now() + timeout;
  uint64_t last_progress = progress ? progress() : 0;
  for (;;) {
    timers_.RunDue(clock_.Now());
    if (failures() != failures_before) return false;
    if (!app_.ModulePort.IsOpen()) return false;
    if (done()) return true;
    const platform::Millis now = clock_.Now();
    if (progress && progress() != last_progress) {
      last_progress = progress();
      deadline = now + timeout;
    }
    if (now >= deadline) {
      dialogs_.ShowMessage(kNoAnswer, "", platform::MessageIcon::kError);
      // Reported once: what follows (releasing a link, disconnecting) does not wait for them again.
      awaited_confirms_.clear();
      return false;
    }
    Idle(now);
  }
}

bool ModuleSession::RunFor(platform::Millis duration) {
  const int failures_before = failures();
  const platform::Millis end = clock_.Now() + duration;
  for (;;) {
    timers_.RunDue(clock_.Now());
    if (failures() != failures_before || !app_.ModulePort.IsOpen()) return false;
    const platform::Millis now = clock_.Now();
    if (now >= end) return true;
    Idle(now);
  }
}

void ModuleSession::Idle(platform::Millis now) {
  // The panel polls its port every millisecond; no timer is ever further away than that.
  const platform::Millis next = timers_.NextDue().value_or(now + platform::Millis{1});
  clock_.Sleep(std::clamp(next - now, platform::Millis{0}, platform::Millis{1}));
}

}  // namespace tarvo::cli
