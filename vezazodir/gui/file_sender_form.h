#pragma once
// TFileSenderForm: the binary file sender's small progress window ("Sending File  0%"). It is
// shown modally while a file goes out; the pacing and every label's text live in the core's
// FileSender, which the main window feeds with every TxDoneNotification.

#include <QDialog>
#include <string>

#include "platform/clock.h"
#include "platform/user_dialogs.h"
#include "vezazodir/tools/file_sender.h"

class QLabel;
class QProgressBar;
class QPushButton;

namespace tarvo::vezazodir {

class TFileSenderForm final : public QDialog {
  Q_OBJECT

 public:
  TFileSenderForm(SendPacketFunction send, platform::Clock& clock, platform::TimerFactory& timers,
                  platform::UserDialogs& dialogs, QWidget* parent = nullptr);
  ~TFileSenderForm() override;

  /// "S&end binary file" chose `path`: opens it and shows the window modally (without blocking
  /// the caller), which sends the first chunks at once. False when the file could not be opened
  /// (the error was shown; no window).
  bool Start(const std::string& path);
  /// A TxDoneNotification: one more chunk while a transfer runs.
  void OnTxDone() { sender_.OnTxDone(); }

  FileSender& sender() { return sender_; }
  QLabel& rateLabel() const { return *rate_; }
  QProgressBar& progressBar() const { return *progress_; }
  QLabel& amountLabel() const { return *amount_; }
  QLabel& remainingLabel() const { return *remaining_; }
  QLabel& totalLabel() const { return *total_; }
  QPushButton& cancelButton() const { return *cancel_; }

 private:
  void ShowState();

  FileSender sender_;
  QLabel* rate_;
  QProgressBar* progress_;
  QLabel* amount_;
  QLabel* remaining_;
  QLabel* total_;
  QPushButton* cancel_;
};

}  // namespace tarvo::vezazodir
