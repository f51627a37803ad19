#pragma once
// ModuleTransferHost: the SPP file transfer windows of a `tarvo module` run. Where the panel shows
// "SPP Send File" or "Receive SPP File" and waits for the user, this sets the window's controls
// from the command line, presses its buttons and runs the session's loop until the transfer has
// ended, then closes the window as its own button would.

#include <cstdint>

#include "smart/ui/spp_file_transfers.h"

namespace tarvo::cli {

class ModuleSession;

/// What the command line asks of the next window.
struct TransferRequest {
  int64_t packet_size = 330;  // "Packetsize:"
  int64_t delay_ms = 0;       // "Delay (ms):"
  bool transparent = false;   // "Transparent Mode"
  unsigned seconds = 0;       // how long a receive window stays open
};

class ModuleTransferHost final : public smart::TransferWindowHost {
 public:
  explicit ModuleTransferHost(ModuleSession& session) : session_(session) {}

  /// The controls of the next window; forgets how the last one ended.
  void Prepare(const TransferRequest& request);
  /// A window was shown since Prepare and its transfer ended without a failure.
  bool succeeded() const { return shown_ && succeeded_; }

  /// Start, then the loop until the file is sent, a failure or no progress for --timeout; then
  /// "Complete" or "Cancel".
  void Show(smart::SendFileWindow& window) override;
  /// The loop for the request's seconds (the transfer runs meanwhile), then "Stop".
  void Show(smart::ReceiveFileWindow& window) override;

 private:
  /// Ticks "Transparent Mode" when asked and waits until the panel is in it.
  bool EnterTransparentMode(smart::TransferWindow& window);

  ModuleSession& session_;
  TransferRequest request_;
  bool shown_ = false;
  bool succeeded_ = false;
};

}  // namespace tarvo::cli
