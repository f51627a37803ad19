#pragma once
// TPatchForm: the "Firmware Patch" window. The status area lists and verifies the patch file when
// the window is shown; "&Go" downloads it. The download's rules live in the core's PatchDownload;
// the window shows its lines and closes when the core says so.

#include <QWidget>
#include <string>

#include "platform/clock.h"
#include "platform/user_dialogs.h"
#include "vezazodir/tools/patch_download.h"

class QPlainTextEdit;
class QPushButton;

namespace tarvo::vezazodir {

class TPatchForm final : public QWidget {
  Q_OBJECT

 public:
  TPatchForm(SendPacketFunction send, platform::TimerFactory& timers,
             platform::UserDialogs& dialogs, QWidget* parent = nullptr);
  ~TPatchForm() override;

  /// "&ROM Patch" chose `path`: lists and verifies it and shows the window (not modally). False
  /// when the file failed (the message was shown; the window stays hidden).
  bool ShowFile(const std::string& path);
  /// A WRITE_ROM_PATCH confirm's status byte.
  void OnConfirm(uint8_t status) { download_.OnConfirm(status); }
  void OnConfirmPayload(std::span<const uint8_t> payload) { download_.OnConfirm(payload); }

  PatchDownload& download() { return download_; }
  QPlainTextEdit& statusArea() const { return *status_; }
  QPushButton& goButton() const { return *go_; }
  QPushButton& cancelButton() const { return *cancel_; }

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void ShowLines();

  PatchDownload download_;
  QPlainTextEdit* status_;
  QPushButton* go_;
  QPushButton* cancel_;
};

}  // namespace tarvo::vezazodir
