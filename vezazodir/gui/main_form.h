#pragma once
// TMainForm: the workbench's main window. It owns the core (WorkbenchApp) and lays out its views:
// the command directory on the left, the traffic log on the right, the packet editor below, the
// status bar with one panel. Menus call the core; start-up and shutdown are the core's sequences,
// and closing the window is allowed only when the core's shutdown says so.

#include <QMainWindow>
#include <memory>

#include "platform/clock.h"
#include "platform/user_dialogs.h"
#include "qtplatform/qt_timer_factory.h"
#include "vezazodir/gui/deferred_messages.h"
#include "vezazodir/main/workbench_app.h"

class QAction;
class QLabel;

namespace tarvo::vezazodir {

class CommandTreeView;
class SendStringBox;
class TAboutBox;
class TConfigForm;
class TCreateSdpRecordForm;
class TEepromForm;
class TFileSenderForm;
class TPatchForm;
class TrafficLogView;

class TMainForm final : public QMainWindow, private WorkbenchWindow {
  Q_OBJECT

 public:
  /// Builds the core and every window, all hidden. The UART threads' notifications reach the core
  /// on this window's thread.
  TMainForm(WorkbenchOptions options, platform::UserDialogs& dialogs,
            platform::Clipboard& clipboard, platform::Clock& clock, QWidget* parent = nullptr);
  ~TMainForm() override;

  /// The core's start-up (settings, command directory, definition files, port). False when the
  /// program must end: the shutdown has then already run.
  bool Start();

  WorkbenchApp& app() const { return *app_; }
  CommandTreeView& commandTree() const { return *tree_; }
  TrafficLogView& logView() const { return *log_; }
  SendStringBox& sendStringBox() const { return *send_box_; }
  TConfigForm& configForm() const { return *config_; }
  TAboutBox& aboutBox() const { return *about_; }
  QLabel& statusPanel() const { return *status_; }
  TPatchForm& patchForm() const { return *patch_; }
  TEepromForm& eepromForm() const { return *eeprom_; }
  TFileSenderForm& fileSenderForm() const { return *sender_; }
  TCreateSdpRecordForm& sdpWizardForm() const { return *sdp_; }

  static constexpr int kDesignWidth = 776;
  static constexpr int kDesignHeight = 447;

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void SetCaption(std::string_view caption) override;
  void SetVersionText(std::string_view version) override;
  void SetStatusText(std::string_view text) override;

  void Deliver(Notification notification);
  void BuildMenus();
  void BuildTools(platform::Clock& clock);
  static void ShowTool(QWidget* tool);
  QAction* AddMenuAction(QMenu* menu, const char* name, const QString& text);
  void CentreOnScreen();

  platform::UserDialogs& dialogs_;
  DeferredMessages messages_{dialogs_};  // what the core shows goes through here
  std::unique_ptr<WorkbenchApp> app_;
  CommandTreeView* tree_ = nullptr;
  TrafficLogView* log_ = nullptr;
  SendStringBox* send_box_ = nullptr;
  TConfigForm* config_ = nullptr;
  TAboutBox* about_ = nullptr;
  QLabel* status_ = nullptr;
  qtplatform::QtTimerFactory timers_;
  TPatchForm* patch_ = nullptr;
  TEepromForm* eeprom_ = nullptr;
  TFileSenderForm* sender_ = nullptr;
  TCreateSdpRecordForm* sdp_ = nullptr;
};

}  // namespace tarvo::vezazodir
