#pragma once
// EepromReader: the core of the "Eeprom" window. It reads the module's 8192-byte EEPROM with a
// chain of READ_NVS requests, 240 bytes each (the last one 32), each sent after the confirm of the
// one before, with ReadEepromTimer (1000 ms) watching every confirm, and turns every confirm into
// dump lines.
//
// A confirm's count byte is checked against its payload: only the bytes the payload really holds
// are shown, and the next request starts right after them.
//
// Threads: the main thread only (buttons, the timer, and confirms from DrainReceived).

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/clock.h"
#include "platform/user_dialogs.h"
#include "vezazodir/tools/eeprom_dump.h"
#include "vezazodir/tools/tool_interfaces.h"

namespace tarvo::vezazodir {

inline constexpr uint32_t kEepromSize = 8192;
inline constexpr uint32_t kEepromBlockSize = 240;
inline constexpr std::size_t kReadNvsFrameSize = 10;

// Texts of the window.
inline constexpr std::string_view kEepromMenuItem = "View Ee&prom";
inline constexpr std::string_view kEepromWindowCaption = "Eeprom";
inline constexpr std::string_view kEepromRefreshButton = "Refresh";
inline constexpr std::string_view kEepromCloseButton = "Close";
inline constexpr std::string_view kEepromFontFamily = "Courier New";
inline constexpr int kEepromMinWidth = 535;   // pixels
inline constexpr int kEepromMaxWidth = 1535;  // pixels
inline constexpr platform::Millis kEepromTimeout{1000};
inline constexpr std::string_view kEepromFailedText = "Failed to read data from the EEPROM.";
/// Shown when a confirm's start address is not a multiple of 16; its bytes are shown all the same.
inline constexpr std::string_view kEepromMisalignedText = "ERROR";

/// The READ_NVS request for `count` bytes from `address`: 02 52 72 03 00 C7 lo hi count 03.
std::array<uint8_t, kReadNvsFrameSize> MakeReadNvsRequest(uint16_t address, uint8_t count);

enum class EepromState : uint8_t {
  kIdle,      // before the first read, and after Close
  kReading,   // a request waits for its confirm
  kComplete,  // every byte up to 8192 shown
  kFailed,    // a failed confirm, or a request that could not be queued
  kTimedOut,  // no confirm within 1000 ms
};

class EepromReader {
 public:
  EepromReader(SendPacketFunction send, platform::TimerFactory& timers,
               platform::UserDialogs& dialogs);
  ~EepromReader();
  EepromReader(const EepromReader&) = delete;
  EepromReader& operator=(const EepromReader&) = delete;

  /// Called with the lines of one confirm, to be added to the text area in one update.
  void SetLinesAdded(std::function<void(std::span<const std::string> lines)> added) {
    lines_added_ = std::move(added);
  }
  /// Called when the text area was emptied, or the progress or "Refresh" changed.
  void SetChanged(std::function<void()> changed) { changed_ = std::move(changed); }

  /// The window is shown, or "Refresh": empties the dump and requests 240 bytes from address 0.
  void Start();
  /// The payload of a READ_NVS confirm; ignored unless the timer runs.
  void OnConfirm(std::span<const uint8_t> payload);
  /// "Close" or the window closing: the timer stops, later confirms are ignored.
  void Close();

  EepromState state() const { return state_; }
  bool RefreshEnabled() const { return refresh_enabled_; }
  /// The progress bar: 0 to 8192.
  uint32_t Progress() const { return progress_; }
  /// Every line shown since the last Start.
  const std::vector<std::string>& Lines() const { return lines_; }

 private:
  void Request(uint32_t address);
  void Stop(EepromState state);
  void OnTimeout();
  void Changed();

  SendPacketFunction send_;
  platform::UserDialogs& dialogs_;
  std::unique_ptr<platform::Timer> timer_;  // ReadEepromTimer
  std::function<void(std::span<const std::string>)> lines_added_;
  std::function<void()> changed_;
  EepromState state_ = EepromState::kIdle;
  bool refresh_enabled_ = true;
  uint32_t progress_ = 0;
  std::vector<std::string> lines_;
};

}  // namespace tarvo::vezazodir
