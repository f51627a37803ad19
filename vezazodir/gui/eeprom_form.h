#pragma once
// TEepromForm: the "Eeprom" window. Every time it is shown it reads the module's EEPROM afresh and
// shows it as a hex dump; the read chain lives in the core's EepromReader.

#include <QWidget>

#include "platform/clock.h"
#include "platform/user_dialogs.h"
#include "vezazodir/tools/eeprom_reader.h"

class QPlainTextEdit;
class QProgressBar;
class QPushButton;

namespace tarvo::vezazodir {

class TEepromForm final : public QWidget {
  Q_OBJECT

 public:
  TEepromForm(SendPacketFunction send, platform::TimerFactory& timers,
              platform::UserDialogs& dialogs, QWidget* parent = nullptr);
  ~TEepromForm() override;

  /// A READ_NVS confirm's payload.
  void OnConfirm(std::span<const uint8_t> payload) { reader_.OnConfirm(payload); }

  EepromReader& reader() { return reader_; }
  QPlainTextEdit& dumpArea() const { return *dump_; }
  QProgressBar& progressBar() const { return *progress_; }
  QPushButton& refreshButton() const { return *refresh_; }
  QPushButton& closeButton() const { return *close_; }

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void AddLines(std::span<const std::string> lines);
  void ShowState();

  EepromReader reader_;
  QPlainTextEdit* dump_;
  QProgressBar* progress_;
  QPushButton* refresh_;
  QPushButton* close_;
};

}  // namespace tarvo::vezazodir
