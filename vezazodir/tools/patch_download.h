#pragma once
// PatchDownload: the core of the "Firmware Patch" window (TPatchForm). When the window is shown it
// reads, lists and verifies the patch file; "&Go" sends the WRITE_ROM_PATCH requests one at a time,
// each after the module's confirm with status 1, with TimerPatchTimeout (1000 ms) watching every
// confirm. Every end of the window (downloaded, failed, timed out, a file that fails its checks) is
// one message box and a call of the close callback; the window then closes and calls Close().
//
// Threads: the main thread only (buttons, the timer, and confirms from DrainReceived).

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/clock.h"
#include "platform/user_dialogs.h"
#include "proto/frame.h"
#include "proto/patch_packets.h"
#include "vezazodir/tools/patch_file.h"
#include "vezazodir/tools/tool_interfaces.h"

namespace tarvo::vezazodir {

// Texts of the window and of the "&ROM Patch" file dialog.
inline constexpr std::string_view kPatchMenuItem = "&ROM Patch";
inline constexpr std::string_view kPatchOpenTitle = "Open Patch File";
inline constexpr std::string_view kPatchOpenFilter =
    "Brakk ROM Patch files (*.rpf)|*.rpf|All files (*.*)|*.*";
inline constexpr std::string_view kPatchDefaultExtension = "*.patch";
inline constexpr std::string_view kPatchWindowCaption = "Firmware Patch";
inline constexpr std::string_view kPatchGoButton = "&Go";
inline constexpr std::string_view kPatchGoHint = "Down load the patch to the module";
inline constexpr std::string_view kPatchCancelButton = "&Cancel";
inline constexpr std::string_view kPatchFontFamily = "Courier New";
inline constexpr platform::Millis kPatchTimeout{1000};

inline constexpr std::string_view kPatchDownloadedText = "The patch is down loaded!";
/// A start that could not send its first packet.
inline constexpr std::string_view kPatchStartFailedText = "The patch down load failed!";
/// Any failure during the exchange without a message of its own.
inline constexpr std::string_view kPatchFailedText = "The patch down load failed.";
inline constexpr std::string_view kPatchTimeoutText =
    "The patch down load failed.\nTimeout detected.";

/// The message for a confirm status that ends the download: 0, 0x80-0x87, or any other status
/// but 1.
std::string_view PatchStatusText(uint8_t status);

enum class PatchState : uint8_t {
  kClosed,       // no file: before Show, or closed while listed or downloading
  kListed,       // shown, verified: "&Go" starts the download
  kDownloading,  // a packet was sent; TimerPatchTimeout waits for its confirm
  kDownloaded,   // status 0: the window closes (and the state stays for the caller to see)
  kFailed,       // the file or the download failed: the window closes
};

class PatchDownload {
 public:
  PatchDownload(SendPacketFunction send, platform::TimerFactory& timers,
                platform::UserDialogs& dialogs);
  ~PatchDownload();
  PatchDownload(const PatchDownload&) = delete;
  PatchDownload& operator=(const PatchDownload&) = delete;

  /// "&ROM Patch": the open-file dialog. The chosen path, or nullopt when the user cancelled.
  static std::optional<std::string> ChooseFile(platform::UserDialogs& dialogs);

  /// Called by the core when the window has to close (after its final message).
  void SetCloseWindow(std::function<void()> close) { close_window_ = std::move(close); }
  /// Called whenever the status lines were replaced.
  void SetLinesChanged(std::function<void()> changed) { lines_changed_ = std::move(changed); }

  /// The window is shown for `path`: reads the file, lists and verifies it. False when the window
  /// must close again (the message was shown and the close callback called).
  bool Show(const std::string& path);
  /// The same for file contents already in memory, shown under `path`.
  bool ShowContents(std::vector<uint8_t> contents, const std::string& path);

  /// The status area's lines.
  const std::vector<std::string>& StatusLines() const { return listing_.lines; }

  /// "&Go": sends the global meta data and starts the timer. Does nothing unless the file is listed
  /// and no download runs, so a second press cannot restart a download halfway.
  void Go();
  bool CanGo() const { return state_ == PatchState::kListed; }

  /// The status byte of a WRITE_ROM_PATCH confirm; ignored unless the timer runs.
  void OnConfirm(uint8_t status);
  /// A whole WRITE_ROM_PATCH confirm payload: its status byte as above; a payload without one is
  /// ignored.
  void OnConfirm(std::span<const uint8_t> payload);

  /// The window closes, for any reason: the timer stops, later confirms are ignored. Nothing is
  /// sent to the module.
  void Close();

  PatchState state() const { return state_; }
  /// True while the CheckSum packet waits for its confirm (the last packet of a download).
  bool CheckSumSent() const { return cutter_ && cutter_->CheckSumCut(); }

 private:
  bool SendNext();
  void OnTimeout();
  void End(PatchState state, std::string_view message);

  SendPacketFunction send_;
  platform::UserDialogs& dialogs_;
  std::unique_ptr<platform::Timer> timer_;  // TimerPatchTimeout
  std::function<void()> close_window_;
  std::function<void()> lines_changed_;
  PatchState state_ = PatchState::kClosed;
  std::vector<uint8_t> file_;
  PatchListing listing_;
  std::optional<proto::PatchPacketCutter> cutter_;
  std::array<uint8_t, proto::kMaxPayload> payload_{};
  std::array<uint8_t, proto::kMaxFrameSize> frame_{};
};

}  // namespace tarvo::vezazodir
