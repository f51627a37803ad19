#pragma once
// TransferDialog: what the Qt windows "SPP Send File" and "Receive SPP File" share. The window runs
// modally (Run returns once it closed) while the event loop goes on, so the panel's poll keeps
// moving the transfer; the window stands in the panel's refresh chain meanwhile and reads the
// counters of its core (spp_transfer_windows.h) after each refresh.
//
// Counters change on every poll during a transfer, but a screen shows no more than a few dozen
// pictures a second: the numbers are rewritten at most every kProgressInterval of the panel's
// clock, while a change of the button's caption or of the "Transparent Mode" box shows at once.

#include <QDialog>
#include <functional>
#include <string>

#include "platform/clock.h"
#include "smart/module/panel_hooks.h"

class QCheckBox;
class QGridLayout;
class QLabel;
class QPushButton;

namespace tarvo::smart {

class PanelController;
class TransferWindow;

inline constexpr platform::Millis kProgressInterval{40};

class TransferDialog : public QDialog, public PanelView {
  Q_OBJECT

 public:
  TransferDialog(TransferWindow& window, PanelController& controller, QWidget* parent);
  ~TransferDialog() override;

  /// Shows the window modally; returns once it closed. A window still open when the loop ends
  /// (the program quits) is closed as its own button would close it.
  void Run();
  /// Rewrites the numbers now, whatever the interval says.
  void ShowProgress();

  void RefreshPanel() override;
  /// Escape and the title bar's close button: the window's own closing button.
  void reject() override;

 protected:
  /// Writes the window's numbers.
  virtual void ShowValues() = 0;
  /// Writes the button's caption when it changed; true when it did.
  virtual bool ShowCaption() { return false; }
  /// "Cancel" or "Stop": what Escape and the window's close button do.
  virtual void CloseClicked() = 0;
  /// Runs a core action; a port error becomes the panel's message that names the port.
  void Guarded(const std::function<void()>& action);
  /// "Transparent Mode" and "ZModem", added to `grid` at `row`.
  void AddModeBoxes(QGridLayout* grid, int row, int column);
  /// A label "caption" and the value beside it (named after the caption), with an optional unit.
  QLabel* AddValue(QGridLayout* grid, int row, int column, const char* caption,
                   const char* object_name, const char* unit = nullptr);
  static void SetText(QLabel* label, const std::string& text);
  void ShowTransparent();

  PanelController& controller_;

 private:
  TransferWindow& window_;
  PanelView* next_view_ = nullptr;
  platform::Millis shown_at_{-1'000'000};
  QCheckBox* transparent_ = nullptr;
  QCheckBox* zmodem_ = nullptr;
};

/// A button whose accessible name follows its caption.
QPushButton* TransferButton(const char* caption, const char* object_name, QWidget* parent);

}  // namespace tarvo::smart
