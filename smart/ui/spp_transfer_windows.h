#pragma once
// The cores of the two SPP file transfer windows, "SPP Send File" and "Receive SPP File": the
// values of their controls and the texts they show, and the actions of their buttons. A Qt window
// binds its widgets to these; the transfer itself runs in the panel's poll
// (file_transfer_steps.h) while the window is open, so the window only reads the counters again
// whenever the panel refreshes.
//
// A window owns its SppTransfer and hangs it on PanelApp while it is open; Close() takes it off,
// closes the file and tells the close listener (the Qt window ends its modal loop there).

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "smart/module/panel_app.h"
#include "smart/module/spp_transfer.h"

namespace tarvo::smart {

inline constexpr std::string_view kCaptionStart = "Start";
inline constexpr std::string_view kCaptionStop = "Stop";
inline constexpr std::string_view kCaptionContinue = "Continue";
inline constexpr std::string_view kCaptionComplete = "Complete";
inline constexpr std::string_view kTransparentSizeRange =
    "For Transparent Mode, please select a packetsize in the range of 1 to 5000";
inline constexpr std::string_view kCommandSizeRange =
    "For Command Mode, please select a packetsize in the range of 1 to 330";
inline constexpr std::string_view kAskReceiverReady =
    "Press OK when remote device is ready to save the file.";
inline constexpr std::string_view kReceiverReadyCaption = "Receiving device ready?";

/// What both windows share: the transfer, the "Transparent Mode" box and closing.
class TransferWindow {
 public:
  /// `whole_numbers`: times and speed without decimals, as the receive window shows them.
  TransferWindow(PanelApp& app, std::string_view title, bool whole_numbers);
  virtual ~TransferWindow();
  TransferWindow(const TransferWindow&) = delete;
  TransferWindow& operator=(const TransferWindow&) = delete;

  std::string_view title() const { return title_; }
  bool IsOpen() const { return open_; }
  /// Runs once when the window closes.
  void SetCloseListener(std::function<void()> listener) { on_close_ = std::move(listener); }

  // --- controls ---
  /// "Transparent Mode", ticked when the window opens in transparent mode.
  bool transparent = false;
  static constexpr bool kZModemEnabled = false;
  /// Ticked: SPP_TRANSPARENT_MODE for port 1. Unticked: a break ends transparent mode while the
  /// link is up; without the link the window closes.
  void TransparentClicked(bool ticked);

  // --- what the window shows ---
  std::string ElapsedText() const;
  std::string SpeedText() const;
  const SppTransfer& transfer() const { return transfer_; }
  SppTransfer& transfer() { return transfer_; }

 protected:
  /// Zeroes the counters and hangs the transfer on the panel.
  void Attach();
  void Close();
  virtual void CloseWithoutLink() = 0;
  PanelApp& app_;

 private:
  std::string_view title_;
  bool whole_numbers_;
  SppTransfer transfer_;
  bool open_ = false;
  std::function<void()> on_close_;
};

class SendFileWindow final : public TransferWindow {
 public:
  /// Takes the opened file; zeroes speed, counters and times.
  SendFileWindow(PanelApp& app, TransferFile&& file);

  // --- controls ---
  int64_t packet_size = 330;  // "Packetsize:"
  int64_t delay_ms = 0;       // "Delay (ms):"

  /// The "Start" button under whichever caption it shows.
  void StartClicked();
  void CancelClicked();
  std::string_view ButtonCaption() const;

  /// "Bytes sent:" as sent / total.
  std::string BytesText() const;
  std::string RetransmissionsText() const;

 private:
  void CloseWithoutLink() override { CancelClicked(); }
  bool SizeAccepted();
  std::string_view caption_ = kCaptionStart;
};

class ReceiveFileWindow final : public TransferWindow {
 public:
  /// Takes the created file; zeroes speed, counters and times and sets the SPP link state to 15.
  ReceiveFileWindow(PanelApp& app, TransferFile&& file);

  /// "Stop": the window closes and the link returns to idle.
  void StopClicked();
  /// "Bytes received:", a whole number.
  std::string BytesText() const;

 private:
  void CloseWithoutLink() override { StopClicked(); }
};

}  // namespace tarvo::smart
