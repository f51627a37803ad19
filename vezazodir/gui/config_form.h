#pragma once
// TConfigForm ("Config"): the UART settings form. Its controls mirror the core's UartSettings:
// they are loaded from it when the form opens and copied back whenever it closes; "OK" also
// applies them (ApplyUartSettings reopens the port). Key filter and leave rules are the core's.

#include <QDialog>
#include <functional>

#include "vezazodir/main/uart_settings.h"

class QCheckBox;
class QLineEdit;
class QRadioButton;

namespace tarvo::vezazodir {

class TConfigForm final : public QDialog {
  Q_OBJECT

 public:
  /// `settings` must outlive the form; `apply` runs ApplyUartSettings on "OK".
  TConfigForm(UartSettings& settings, std::function<void()> apply, QWidget* parent = nullptr);

  /// The controls from the settings (done when the form is shown).
  void LoadControls();
  /// The settings from the controls (done when the form closes, however).
  void StoreControls() const;

  QLineEdit& portEdit() const { return *port_; }
  QLineEdit& bpsEdit() const { return *bps_; }

 protected:
  void showEvent(QShowEvent* event) override;
  void done(int result) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QRadioButton* AddRadio(const char* name, const QString& text);

  UartSettings& settings_;
  std::function<void()> apply_;
  QLineEdit* port_;
  QLineEdit* bps_;
  QRadioButton* one_stop_;
  QRadioButton* two_stop_;
  QRadioButton* parity_none_;
  QRadioButton* parity_odd_;
  QRadioButton* parity_even_;
  QRadioButton* rts_low_;
  QRadioButton* rts_high_;
  QRadioButton* rts_manual_;
  QCheckBox* cts_;
};

}  // namespace tarvo::vezazodir
