#pragma once
// PanelDialog: the control panel's window. It only shows the PanelController's controls and
// indicators and forwards every user action to it; each rule lives in the controller.
//
// A widget is rewritten only when the value the controller holds for it changed since it was last
// shown, so a refresh never overwrites what the user is typing, and an idle panel (a refresh every
// millisecond) costs one comparison.

#include <QDialog>
#include <array>
#include <string_view>

#include "platform/clock.h"
#include "smart/ui/panel_controls.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QToolButton;

namespace tarvo::smart {

class PanelController;

/// The poll's period while the panel is idle (PanelApp::idle_poll_period) in TVSmart on a port
/// that cannot wake it when bytes arrive (where it can, the idle panel sleeps instead): a 1 ms
/// timer alone costs an idle program a few per cent of a core; anything that arrives or runs
/// brings the 1 ms poll back at once.
inline constexpr platform::Millis kIdlePollPeriod{20};

inline constexpr std::string_view kAboutMenuItem = "Inf&o über TVSmart ...";
inline constexpr std::string_view kAboutCaption = "Info über TVprof";
inline constexpr std::string_view kAboutText = "TVprof Version 1.0";

class PanelDialog final : public QDialog {
  Q_OBJECT

 public:
  explicit PanelDialog(PanelController& controller, QWidget* parent = nullptr);
  ~PanelDialog() override;

  /// Writes what changed in the controller into the widgets.
  void ShowState();
  /// The about box, as the window menu's item shows it.
  void ShowAbout();
  /// The button Enter runs now.
  QPushButton* DefaultPushButton() const;

 protected:
  void reject() override;
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  void Build();
  void Bind();
  void AppendStatus(const std::string& line);
  template <typename Action>
  void Run(Action&& action);

  PanelController& controller_;
  PanelControls shown_controls_;
  PanelIndicators shown_indicators_;
  std::vector<std::string> shown_devices_;
  bool first_show_ = true;
  bool wait_cursor_ = false;
  bool closing_allowed_ = false;

  QComboBox* com_port_ = nullptr;
  QComboBox* speed_ = nullptr;
  QPushButton* connect_ = nullptr;
  QCheckBox* no_eeprom_ = nullptr;
  QCheckBox* auto_baud_ = nullptr;
  QPushButton* uart_break_ = nullptr;
  QLineEdit* patch_path_ = nullptr;
  QPushButton* select_patch_ = nullptr;
  QPushButton* patch_now_ = nullptr;
  QPushButton* general_init_ = nullptr;
  QPushButton* reset_ = nullptr;
  QLineEdit* address_ = nullptr;
  QPushButton* set_address_ = nullptr;
  QLineEdit* name_ = nullptr;
  QPushButton* set_name_ = nullptr;
  QLineEdit* pin_ = nullptr;
  QPushButton* set_pin_ = nullptr;
  QComboBox* scan_mode_ = nullptr;
  QCheckBox* force_master_ = nullptr;
  std::array<QCheckBox*, kServiceBoxes> services_{};
  std::array<QRadioButton*, kClassOfDeviceEntries.size()> classes_{};
  QPushButton* inquiry_ = nullptr;
  QComboBox* device_ = nullptr;
  QPushButton* get_names_ = nullptr;
  QCheckBox* dun_ = nullptr;
  QPushButton* spp_connect_ = nullptr;
  QToolButton* spp_led_ = nullptr;
  QLineEdit* spp_data_ = nullptr;
  QPushButton* spp_send_ = nullptr;
  QPushButton* transparent_ = nullptr;
  QPushButton* file_send_ = nullptr;
  QPushButton* file_save_ = nullptr;
  QComboBox* modem_port_ = nullptr;
  QToolButton* dun_led_ = nullptr;
  QCheckBox* status_filter_ = nullptr;
  QCheckBox* use_stored_device_ = nullptr;
  QToolButton* hsag_led_ = nullptr;
  QCheckBox* pairing_mode_ = nullptr;
  QToolButton* hs_led_ = nullptr;
  QLabel* acl_count_ = nullptr;
  QToolButton* acl_led_ = nullptr;
  QListWidget* status_ = nullptr;
  QCheckBox* save_log_ = nullptr;
  QPushButton* load_config_ = nullptr;
  QPushButton* save_config_ = nullptr;
  QPushButton* about_ = nullptr;
  QPushButton* close_ = nullptr;
};

}  // namespace tarvo::smart
