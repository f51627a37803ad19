#pragma once
// PanelApp: everything the control panel knows about the module and its links, for the whole run
// of the program, and the plain protocol actions behind the dialog's buttons (connect, disconnect,
// break). The dialog and `tarvo module` only forward to it. One thread: the poll, the dispatcher,
// the machines and the user's actions all run on the thread that drives the timers.
//
// Field names follow the panel's design where it names them (ModulePort, ReceivedPacket,
// CurrentOperation, ...).

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/user_dialogs.h"
#include "proto/bd_address.h"
#include "smart/module/inquiry_list.h"
#include "smart/module/link_record.h"
#include "smart/module/paced_writer.h"
#include "smart/module/panel_hooks.h"
#include "smart/module/received_packet.h"
#include "smart/module/status_lines.h"
#include "smart/serial/serial_port.h"

namespace tarvo::smart {

struct SppTransfer;

/// What "Connect" reads from the dialog.
struct ConnectOptions {
  unsigned com_number = 0;  // 0: nothing chosen
  uint32_t baud = 115200;
  bool auto_baud = false;
};

class PanelApp {
 public:
  PanelApp(platform::Clock& clock, platform::TimerFactory& timers, platform::UserDialogs& dialogs);
  PanelApp(const PanelApp&) = delete;
  PanelApp& operator=(const PanelApp&) = delete;
  ~PanelApp();

  // --- actions of the dialog ---

  /// Opens the module port (purge, break, 100 ms, clear break) and starts the first chain, the
  /// poll and the answer watchdog. A port failure shows "Failed to open COM Port!" and returns
  /// false with the port closed. `line` replaces the device (the in-memory cable in tests).
  bool Connect(const ConnectOptions& options, std::shared_ptr<platform::SerialLine> line = nullptr);
  /// Closes the module port; stops the poll and the answer watchdog.
  void Disconnect();
  /// A 100 ms break on the module port; nothing when it is closed.
  void UartBreak();
  /// Sends the scan mode (connectable, discoverable) and writes its status line.
  void SetScanMode(uint8_t connectable, uint8_t discoverable);

  // --- the poll (timers 1 and 2 of the dialog) ---

  void PollCycle(int timer);
  static constexpr int kPollTimer = 1;
  static constexpr int kAnswerWatchdog = 2;
  static constexpr platform::Millis kPollPeriod{1};
  static constexpr platform::Millis kAnswerTimeout{4000};
  /// The poll is on: from the end of Connect's break pulse until Disconnect or a failing port,
  /// whether its timer runs or it sleeps until the port is readable.
  bool PollTimerRunning() const { return poll_on_; }
  bool WatchdogRunning() const;
  /// The poll's period while the panel is quiet: no bytes came in the last poll and nothing runs
  /// that the poll paces or times (a chain, an output pause, transparent mode, a transfer window,
  /// the modem bridge, a ring). The default keeps the 1 ms poll throughout; TVSmart stretches it,
  /// as a timer waking a thousand times a second costs an idle program a few per cent of a core.
  /// The first poll that is not quiet returns to kPollPeriod.
  platform::Millis idle_poll_period = kPollPeriod;
  /// The period the poll runs at now (the one it last ran at while it sleeps).
  platform::Millis PollPeriod() const { return poll_period_; }

  // --- reading on arrival ---
  //
  // A driver that can wait for a descriptor (TVSmart's event loop) sets wake_on_readable, watches
  // ReadinessHandle() and calls PollOnReadable() when it polls readable, and calls Settle()
  // before its thread sleeps. A quiet panel whose port has a readiness handle then stops the poll
  // timer instead of stretching it: nothing wakes the program until the module sends something
  // or the user acts. Everything else is as with the timer: the same poll dispatches the same
  // packets, and anything the poll paces or times runs on the 1 ms poll.
  //
  // A port without a handle (the in-memory cable), or one that keeps waking with nothing to read
  // (a pty whose other side has gone, which polls readable for ever), stays on idle_poll_period.
  // A break received alone does not wake a device; a quiet panel has no use for it before the
  // next byte, and the counters show it to the poll that byte brings, ahead of the byte.
  bool wake_on_readable = false;
  /// The descriptor to watch now: the module port's handle while the poll sleeps on it; -1 when
  /// the poll runs on its timer or is off.
  int ReadinessHandle() const;
  /// The handle polled readable: one poll, as the timer runs it. Nothing unless the poll sleeps.
  void PollOnReadable();
  /// Call before the thread sleeps: something the poll paces or times that started outside the
  /// poll (a button, a transfer window) brings the 1 ms poll back, status lines waiting for the
  /// view bring one poll, and a port that can no longer wake the panel brings the idle timer.
  void Settle();
  /// The poll sleeps until the port is readable (or Settle finds work).
  bool PollSleeps() const { return sleeping_; }
  /// Readiness wakes in a row that found nothing before the panel stops relying on the handle
  /// (until bytes come again).
  static constexpr int kMaxEmptyWakes = 4;

  /// Output is paused (break pulse or a firmware wait) or the setup waits at state 10: the dialog
  /// keeps its actions back, as the thread used to be blocked then.
  bool Busy() const { return writer.Busy() || CurrentOperation == 10; }

  void AddStatus(std::string line) { status.Add(std::move(line)); }
  platform::Millis Now() const { return clock_.Now(); }
  platform::UserDialogs& dialogs() { return dialogs_; }
  platform::TimerFactory& timers() { return timers_; }

  // --- hooks ---
  PanelView* view = nullptr;
  PacketLog* log = nullptr;
  bool log_to_file = false;

  // --- ports and reception ---
  CSerialPort ModulePort;
  CSerialPort ModemPort;
  uint8_t ModemPortNumber = 0;  // 1-based COM number; 0: none chosen
  smart::ReceivedPacket ReceivedPacket;
  uint32_t ReceivePosition = 0;
  bool TransparentMode = false;
  static constexpr std::size_t kRawBufferSize = 5000;
  std::array<uint8_t, kRawBufferSize> RawReceiveBuffer{};

  // --- output ---
  PacedWriter writer;
  StatusLines status;

  // --- link state ---
  std::array<bool, 31> port_open{};  // index = local port 1..30
  bool ports_changed = false;
  uint8_t acl_count = 0;
  bool acl_changed = false;
  bool sco_active = false;
  bool sdap_connected = false;
  uint16_t firmware_version = 0;
  bool module_ready = false;
  std::array<LinkRecord, kLinkRecords> links{};
  uint8_t spp_state = 0;  // local port 1
  uint8_t dun_state = 0;  // local port 2, the dial-up bridge
  uint8_t ag_state = 0;   // local port 3, audio gateway
  uint8_t hs_state = 0;   // local port 4, headset
  bool has_eeprom = true;
  bool dial_up_service = false;
  bool awaiting_gateway = false;  // the "Pairing Mode" box: the next ACL link stores the gateway
  platform::Millis acl_start{0};
  int64_t acl_sum_ms = 0;
  int64_t acl_count_measured = 0;

  // --- local device settings ---
  static constexpr std::size_t kNameSize = 30;
  static constexpr std::size_t kPinSize = 38;
  uint8_t local_name_length = 0;  // counts the terminating zero when the panel sets the name
  std::array<uint8_t, kNameSize + 1> local_name{};
  uint8_t pin_length = 0;
  std::array<uint8_t, kPinSize + 1> pin{};  // zero-terminated
  proto::BdAddress local_address{};
  std::array<uint8_t, 3> class_of_device{};
  uint32_t ports_to_open = 0;
  uint8_t nvs_uart_speed = 7;  // 115200
  uint32_t uart_baud = 115200;
  bool force_master = false;
  uint8_t scan_connectable = 0x01;
  uint8_t scan_discoverable = 0x01;
  std::array<uint8_t, 3> inquiry_params{10, 32, 0};
  uint8_t speaker_volume = 8;  // 0 to 15, shared by the audio gateway and the headset
  uint8_t mic_gain = 1;        // 0 to 15
  uint16_t default_audio_config = 0x0200;
  std::array<bool, 4> service_enabled{true, true, true, true};  // SPP, DUN GW, Voice GW, Headset

  /// The device of the last PIN request (CurrentOperation 200), for the dialog's answer.
  proto::BdAddress pin_request_address{};

  // --- chains ---
  uint8_t CurrentOperation = 0;
  InquiryList inquiry;
  static constexpr std::size_t kNvsSize = 839;
  std::array<uint8_t, kNvsSize> NvsImage{};
  uint16_t NvsRestorePosition = 0;
  uint32_t PatchPacketIndex = 0;
  std::vector<std::vector<uint8_t>> PatchPackets;
  bool PatchLoaded() const { return !PatchPackets.empty() && !PatchPackets[0].empty(); }

  // --- the AT layer (audio gateway on port 3, headset on port 4) ---
  bool use_stored_device = false;  // the "use stored device" box: "YES" calls link record 2
  uint8_t hs_retries = 0;          // the headset's resends after status 0x1E
  /// The last RING sent or heard; it also paces the headset LED's blinking.
  platform::Millis ring_time{0};
  bool headset_led_lit = false;  // "HSLED" while the headset rings

  /// The file transfer's current chunk: what a raw transparent send writes while a transfer runs.
  std::vector<uint8_t> transfer_chunk;
  /// The open transfer window's file and counters (spp_transfer.h); null while none is open.
  SppTransfer* transfer = nullptr;

  // --- the dial-up bridge's buffers ---
  static constexpr std::size_t kModemBufferSize = 2000;
  static constexpr std::size_t kBridgeBufferSize = 340;
  std::array<uint8_t, kModemBufferSize> modem_buffer{};
  uint16_t modem_count = 0;
  std::array<uint8_t, kBridgeBufferSize> bridge_out{};
  uint16_t bridge_pending = 0;

 private:
  void StartWatchdog();
  void StartPoll();
  /// Nothing for the poll to pace or time, see idle_poll_period.
  bool Quiet() const;
  /// The poll may sleep until the port is readable.
  bool CanSleep() const;
  void PacePoll(bool quiet);
  void StopPoll();
  void PollPort();
  void Refresh();
  void FailPort(const CSerialException& error);

  platform::Clock& clock_;
  platform::TimerFactory& timers_;
  platform::UserDialogs& dialogs_;
  std::unique_ptr<platform::Timer> poll_timer_;
  std::unique_ptr<platform::Timer> watchdog_;
  platform::Millis poll_period_ = kPollPeriod;
  bool poll_on_ = false;
  bool sleeping_ = false;
  bool readiness_wake_ = false;  // the poll running now was started by PollOnReadable
  int empty_wakes_ = 0;
};

}  // namespace tarvo::smart
