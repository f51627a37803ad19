#include "smart/module/panel_app.h"

#include <algorithm>
#include <utility>

#include <fmt/format.h>

#include "smart/module/audio_refresh.h"
#include "smart/module/command_builders.h"
#include "smart/module/data_senders.h"
#include "smart/module/dial_up_bridge.h"
#include "smart/module/dispatcher.h"
#include "smart/module/file_transfer_steps.h"
#include "smart/module/firmware_waits.h"
#include "smart/module/frame_assembler.h"
#include "smart/module/module_packet.h"
#include "smart/module/setup_machine.h"
#include "smart/module/spp_transfer.h"

namespace tarvo::smart {

PanelApp::PanelApp(platform::Clock& clock, platform::TimerFactory& timers,
                   platform::UserDialogs& dialogs)
    : writer(timers, [this](std::string line) { AddStatus(std::move(line)); }),
      clock_(clock),
      timers_(timers),
      dialogs_(dialogs),
      poll_timer_(timers.CreateTimer([this] { PollCycle(kPollTimer); })),
      watchdog_(timers.CreateTimer([this] { PollCycle(kAnswerWatchdog); })) {
  std::fill(NvsImage.begin() + kNvsRestoreStart, NvsImage.end(), 0xFF);
}

PanelApp::~PanelApp() {
  writer.Clear();
}

bool PanelApp::Connect(const ConnectOptions& options, std::shared_ptr<platform::SerialLine> line) {
  firmware_version = 0;
  ModemPortNumber = 0;
  try {
    PortSettings settings;
    settings.baud = options.baud != 0 ? options.baud : 115200;
    if (line) {
      ModulePort.Attach(std::move(line), settings);
    } else {
      ModulePort.Open(options.com_number, settings);
    }
    ModulePort.PurgeRx();
    ModulePort.PurgeTx();
    ModulePort.SetBreak();
  } catch (const CSerialException&) {
    ModulePort.Close();
    dialogs_.ShowMessage("Failed to open COM Port!", "", platform::MessageIcon::kError);
    return false;
  }
  uart_baud = options.baud != 0 ? options.baud : 115200;
  ReceivePosition = 0;
  ReceivedPacket.complete = false;
  TransparentMode = false;
  acl_sum_ms = 0;
  acl_count_measured = 0;
  AddStatus("*** COM Port opened successfully ***");
  writer.Pause(kBreakPulse);
  writer.Run([this, auto_baud = options.auto_baud] {
    ModulePort.ClearBreak();
    if (auto_baud) {
      CurrentOperation = 150;
      StartWatchdog();
      SendStartByte(*this);
      StartPoll();
    } else {
      CurrentOperation = 40;
      StartWatchdog();
      SetScanMode(0x01, 0x01);
      StartPoll();
      SendReadLocalName(*this);
    }
    return true;
  });
  return true;
}

void PanelApp::Disconnect() {
  if (ModulePort.IsOpen()) {
    writer.Clear();
    ModulePort.Close();
    AddStatus("*** COM Port closed ***");
  }
  StopPoll();
  // The watchdog must not report a silent module on a port that is closed.
  watchdog_->Stop();
  TransparentMode = false;
  ModemPortNumber = 0;
}

void PanelApp::UartBreak() {
  if (ModulePort.IsOpen()) QueueBreakPulse(*this);
}

void PanelApp::SetScanMode(uint8_t connectable, uint8_t discoverable) {
  scan_connectable = connectable;
  scan_discoverable = discoverable;
  SendSetScanMode(*this);
  AddStatus(fmt::format("Scan Mode Set, Connectable:{:02X}, Discoverable:{:02X}", connectable,
                        discoverable));
}

bool PanelApp::WatchdogRunning() const {
  return watchdog_->IsActive();
}

void PanelApp::StartPoll() {
  poll_on_ = true;
  sleeping_ = false;
  empty_wakes_ = 0;
  poll_period_ = kPollPeriod;
  poll_timer_->Start(poll_period_, true);
}

void PanelApp::StopPoll() {
  poll_timer_->Stop();
  poll_on_ = false;
  sleeping_ = false;
}

bool PanelApp::Quiet() const {
  const bool transfer_state = spp_state >= kSppSending && spp_state <= kSppReceiving;
  return CurrentOperation == 0 && !writer.Busy() && !TransparentMode && transfer == nullptr &&
         !transfer_state && !ModemPort.IsOpen() && hs_state != 21 && hs_state != 40 &&
         ag_state != 13;
}

bool PanelApp::CanSleep() const {
  return wake_on_readable && empty_wakes_ < kMaxEmptyWakes && ModulePort.ReadinessHandle() >= 0;
}

void PanelApp::PacePoll(bool quiet) {
  if (!poll_on_) return;
  if (quiet && CanSleep()) {
    if (!sleeping_) poll_timer_->Stop();
    sleeping_ = true;
    return;
  }
  const platform::Millis period = quiet ? idle_poll_period : kPollPeriod;
  if (period == poll_period_ && !sleeping_) return;
  sleeping_ = false;
  poll_period_ = period;
  poll_timer_->Start(period, true);
}

int PanelApp::ReadinessHandle() const {
  return sleeping_ ? ModulePort.ReadinessHandle() : -1;
}

void PanelApp::PollOnReadable() {
  if (!sleeping_) return;
  // A modal dialog inside the poll may run another one; each counts its own wake.
  const bool outer = std::exchange(readiness_wake_, true);
  PollCycle(kPollTimer);
  readiness_wake_ = outer;
}

void PanelApp::Settle() {
  if (!sleeping_) return;
  // A status line from the user's action reaches the list with the next poll's refresh, which
  // the timer used to bring within one idle period; one poll at 1 ms shows it.
  const bool lines_to_show = view != nullptr && status.Pending();
  if (lines_to_show || !Quiet() || !CanSleep()) PacePoll(Quiet() && !lines_to_show);
}

void PanelApp::StartWatchdog() {
  watchdog_->Start(kAnswerTimeout, false);
}

void PanelApp::FailPort(const CSerialException& error) {
  // A port that fails under the poll (a device unplugged) is reported once; the poll stops until
  // the user disconnects and connects again.
  StopPoll();
  watchdog_->Stop();
  AddStatus(error.what());
  if (view) view->RefreshPanel();
}

void PanelApp::PollCycle(int timer) {
  if (!ModulePort.IsOpen()) return;
  if (timer == kAnswerWatchdog) {
    watchdog_->Stop();
    dialogs_.ShowMessage("Communication timed out, check UART speed and port", "UART Error",
                         platform::MessageIcon::kError);
    return;
  }
  try {
    PollPort();
  } catch (const CSerialException& error) {
    FailPort(error);
  }
}

void PanelApp::Refresh() {
  AdvanceFileTransfer(*this);
  DialUpBridgeOnPoll(*this);
  RefreshAudio(*this);
  if (view) view->RefreshPanel();
}

void PanelApp::PollPort() {
  // While output pauses nothing is read, as nothing was while the thread slept.
  if (writer.Busy()) {
    Refresh();
    PacePoll(false);
    return;
  }
  bool break_came = false;
  const auto waiting = [this, &break_came] {
    const QueueStatus queue = ModulePort.BytesWaiting();
    if (queue.break_alone) {
      break_came = true;
      TransparentMode = false;
      ReceivePosition = 0;
    }
    return queue.bytes;
  };
  std::size_t n = waiting();
  const bool bytes_came = n > 0;
  while (n > 0 && !writer.Busy()) {
    if (CurrentOperation != 0) watchdog_->Stop();
    while (n > 0 && !writer.Busy()) {
      if (!TransparentMode) {
        n = AssembleFrame(ModulePort, ReceivedPacket, ReceivePosition, n);
        if (ReceivedPacket.complete) DispatchPacket(*this);
        if (n > 0) continue;
      } else {
        if (ReceivePosition == 0) {
          ReceivePosition = static_cast<uint32_t>(
              ModulePort.Read(RawReceiveBuffer.data(), std::min(n, RawReceiveBuffer.size())));
        }
        HandleRawInput(*this);
      }
      n = waiting();
    }
    if (ReceivedPacket.complete) DispatchPacket(*this);
    Refresh();
    if (writer.Busy()) {
      PacePoll(false);
      return;
    }
    n = waiting();
  }
  Refresh();
  if (bytes_came || break_came) {
    empty_wakes_ = 0;
  } else if (readiness_wake_) {
    ++empty_wakes_;
  }
  PacePoll(!bytes_came && Quiet());
}

}  // namespace tarvo::smart
