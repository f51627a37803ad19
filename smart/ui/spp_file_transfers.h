#pragma once
// The main dialog's "File" group: "Send" and "Save" choose a file and open the matching transfer
// window. The widget layer shows the windows through TransferWindowHost (modally in the Qt panel,
// where Show returns once the window closed); everything else, file choosers and messages
// included, runs here.

#include <memory>
#include <string_view>

#include "smart/module/panel_app.h"
#include "smart/ui/forwarded_operations.h"
#include "smart/ui/spp_transfer_windows.h"

namespace tarvo::smart {

inline constexpr std::string_view kCreateSppLinkFirst = "Please create a SPP link first.";
inline constexpr std::string_view kFailedToOpenFile = "Failed to open file.";
inline constexpr std::string_view kAllFilesFilter = "All Files (*.*)|*.*||";
inline constexpr std::string_view kAllFilesExtension = ".*";
inline constexpr std::string_view kAllFilesName = "*.*";

class TransferWindowHost {
 public:
  virtual ~TransferWindowHost() = default;
  virtual void Show(SendFileWindow& window) = 0;
  virtual void Show(ReceiveFileWindow& window) = 0;
};

class SppFileTransfers final : public TransferOperations {
 public:
  SppFileTransfers(PanelApp& app, TransferWindowHost& host) : app_(app), host_(host) {}
  /// Closes an open window as its own button would, so the link never stays in a transfer state
  /// without one.
  ~SppFileTransfers() override;
  SppFileTransfers(const SppFileTransfers&) = delete;
  SppFileTransfers& operator=(const SppFileTransfers&) = delete;

  /// "Send": needs local port 1 open; an open-file dialog, then "SPP Send File".
  void SendFile() override;
  /// "Save": needs an SPP link state other than 0; a save-file dialog, then "Receive SPP File".
  void SaveFile() override;

  /// The window shown last (it stays until the next one opens); null before any.
  SendFileWindow* send_window() { return send_window_.get(); }
  ReceiveFileWindow* receive_window() { return receive_window_.get(); }

 private:
  bool WindowOpen() const;

  PanelApp& app_;
  TransferWindowHost& host_;
  std::unique_ptr<SendFileWindow> send_window_;
  std::unique_ptr<ReceiveFileWindow> receive_window_;
};

}  // namespace tarvo::smart
