#include "vezazodir/gui/main_form.h"

#include <QCloseEvent>
#include <QGroupBox>
#include <QLabel>
#include <QMenuBar>
#include <QScreen>
#include <QSplitter>
#include <QStatusBar>
#include <QVBoxLayout>

#include "proto/opcodes.h"
#include "qtplatform/qt_text.h"
#include "vezazodir/gui/about_box.h"
#include "vezazodir/gui/command_tree_view.h"
#include "vezazodir/gui/config_form.h"
#include "vezazodir/gui/definition_form.h"
#include "vezazodir/gui/eeprom_form.h"
#include "vezazodir/gui/file_sender_form.h"
#include "vezazodir/gui/patch_form.h"
#include "vezazodir/gui/sdp_wizard_form.h"
#include "vezazodir/gui/send_string_box.h"
#include "vezazodir/gui/traffic_log_view.h"
#include "vezazodir/gui/uart_notification_poster.h"
#include "vezazodir/main/program_version.h"

namespace tarvo::vezazodir {

using qtplatform::FromUtf8;
namespace {

constexpr int kDirectoryWidth = 257;
constexpr int kSplitterWidth = 3;
constexpr int kSendStringHeight = 126;
constexpr int kStatusPanelWidth = 200;

QGroupBox* Box(const char* name, const QString& title, QWidget* content, QWidget* parent) {
  auto* box = new QGroupBox(title, parent);
  box->setObjectName(QLatin1String(name));
  auto* layout = new QVBoxLayout(box);
  layout->setContentsMargins(4, 4, 4, 4);
  layout->addWidget(content);
  return box;
}

}  // namespace

TMainForm::TMainForm(WorkbenchOptions options, platform::UserDialogs& dialogs,
                     platform::Clipboard& clipboard, platform::Clock& clock, QWidget* parent)
    : QMainWindow(parent), dialogs_(dialogs) {
  setObjectName(QStringLiteral("MainForm"));
  setWindowTitle(FromUtf8(kMainWindowTitle));
  WorkbenchWindow& window = *this;
  app_ = std::make_unique<WorkbenchApp>(
      std::move(options), messages_, clipboard, clock,
      MakeQueuedPoster(this, [this](Notification n) { Deliver(n); }), window);

  tree_ = new CommandTreeView(app_->directory());
  log_ = new TrafficLogView(app_->log(), clipboard);
  send_box_ = new SendStringBox(app_->editor(), app_->directory(), messages_);

  auto* splitter = new QSplitter(Qt::Horizontal);
  splitter->setHandleWidth(kSplitterWidth);
  splitter->setChildrenCollapsible(false);
  QGroupBox* directory_box = Box("GroupBox_CmdDir", tr("Command Directory"), tree_, splitter);
  splitter->addWidget(directory_box);
  splitter->addWidget(Box("GroupBox_TlLog", tr("Transport Layer log"), log_, splitter));
  splitter->setStretchFactor(0, 0);
  splitter->setStretchFactor(1, 1);
  splitter->setSizes({kDirectoryWidth, kDesignWidth - kDirectoryWidth - kSplitterWidth});

  send_box_->setFixedHeight(kSendStringHeight);
  auto* central = new QWidget(this);
  auto* layout = new QVBoxLayout(central);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(splitter, 1);
  layout->addWidget(send_box_);
  setCentralWidget(central);

  status_ = new QLabel(FromUtf8(kUartInitialStatus));
  status_->setObjectName(QStringLiteral("StatusPanel"));
  status_->setFixedWidth(kStatusPanelWidth);
  statusBar()->addWidget(status_);
  statusBar()->setSizeGripEnabled(true);

  config_ = new TConfigForm(
      app_->uart_settings(), [this] { app_->ApplyUartSettings(); }, this);
  about_ = new TAboutBox(this);
  BuildTools(clock);
  BuildMenus();
  resize(kDesignWidth, kDesignHeight);
  CentreOnScreen();
}

TMainForm::~TMainForm() {
  // The views let go of the core's callbacks before the core goes.
  delete centralWidget();
  app_.reset();
}

bool TMainForm::Start() {
  const bool started = app_->Start();
  log_->RefreshChecks();
  if (!started) {
    app_->Shutdown();
    log_->RefreshChecks();
  }
  return started;
}

QAction* TMainForm::AddMenuAction(QMenu* menu, const char* name, const QString& text) {
  QAction* action = menu->addAction(text);
  action->setObjectName(QLatin1String(name));
  return action;
}

void TMainForm::BuildMenus() {
  QMenu* file = menuBar()->addMenu(tr("&File"));
  file->setObjectName(QStringLiteral("File1"));
  connect(AddMenuAction(file, "Open1", tr("&Open")), &QAction::triggered, this,
          [this] { app_->directory().Open(); });
  connect(AddMenuAction(file, "Save1", tr("&Save")), &QAction::triggered, this,
          [this] { app_->directory().Save(); });
  file->addSeparator();
  connect(AddMenuAction(file, "Exit1", tr("&Exit")), &QAction::triggered, this, &QWidget::close);

  QMenu* tools = menuBar()->addMenu(tr("&Tools"));
  tools->setObjectName(QStringLiteral("Tools1"));
  connect(AddMenuAction(tools, "ShowCommandDefinitions1", tr("Show &Command Definitions")),
          &QAction::triggered, this,
          [this] { TDefinitionForm::ShowModal(app_->definitions().commands(), dialogs_, this); });
  connect(AddMenuAction(tools, "ShowEventDefinitions1", tr("Show &Event Definitions")),
          &QAction::triggered, this,
          [this] { TDefinitionForm::ShowModal(app_->definitions().events(), dialogs_, this); });
  connect(AddMenuAction(tools, "CreateServiceRecord1", tr("Create &Service Record")),
          &QAction::triggered, this, [this] { ShowTool(sdp_); });
  connect(AddMenuAction(tools, "ROMPatch1", tr("&ROM Patch")), &QAction::triggered, this, [this] {
    if (auto path = PatchDownload::ChooseFile(dialogs_)) patch_->ShowFile(*path);
  });
  connect(AddMenuAction(tools, "ViewEeprom1", tr("View Ee&prom")), &QAction::triggered, this,
          [this] { ShowTool(eeprom_); });

  QMenu* configuration = menuBar()->addMenu(tr("&Configuration"));
  configuration->setObjectName(QStringLiteral("Configuration1"));
  connect(AddMenuAction(configuration, "Transportlayer1", tr("&Transport Layer")),
          &QAction::triggered, config_, &QDialog::exec);

  QAction* about = menuBar()->addAction(tr("&About"));
  about->setObjectName(QStringLiteral("About1"));
  connect(about, &QAction::triggered, about_, &QDialog::exec);
}

void TMainForm::BuildTools(platform::Clock& clock) {
  const SendPacketFunction send = [this](std::span<const uint8_t> frame) {
    return app_->channel().SendPacket(frame);
  };
  patch_ = new TPatchForm(send, timers_, dialogs_, this);
  eeprom_ = new TEepromForm(send, timers_, dialogs_, this);
  sender_ = new TFileSenderForm(send, clock, timers_, dialogs_, this);
  sdp_ = new TCreateSdpRecordForm(
      dialogs_,
      [this](std::span<const uint8_t> frame) { app_->editor().LoadPacketIntoEditor(frame); }, this);
  app_->channel().SubscribeConfirm(
      proto::Opcode::WRITE_ROM_PATCH,
      [this](std::span<const uint8_t> payload) { patch_->OnConfirmPayload(payload); });
  app_->channel().SubscribeConfirm(
      proto::Opcode::READ_NVS,
      [this](std::span<const uint8_t> payload) { eeprom_->OnConfirm(payload); });
  app_->SetTxDoneHandler([this] { sender_->OnTxDone(); });
  connect(log_, &TrafficLogView::sendBinaryFileRequested, this, [this] {
    if (auto path = FileSender::ChooseFile(dialogs_)) sender_->Start(*path);
  });
}

void TMainForm::ShowTool(QWidget* tool) {
  tool->show();
  tool->raise();
  tool->activateWindow();
}

void TMainForm::CentreOnScreen() {
  if (const QScreen* screen = this->screen(); screen != nullptr) {
    QRect frame = frameGeometry();
    frame.moveCenter(screen->availableGeometry().center());
    move(frame.topLeft());
  }
}

void TMainForm::Deliver(Notification notification) {
  // A drain requested from a nested event loop inside another, and a lost port noticed during a
  // drain, are deferred by the core.
  app_->HandleNotification(notification);
}

void TMainForm::closeEvent(QCloseEvent* event) {
  if (!app_->Shutdown()) {
    event->ignore();
    return;
  }
  log_->RefreshChecks();
  event->accept();
}

void TMainForm::SetCaption(std::string_view caption) {
  setWindowTitle(FromUtf8(caption));
}

void TMainForm::SetVersionText(std::string_view version) {
  about_->SetVersionText(FromUtf8(version));
}

void TMainForm::SetStatusText(std::string_view text) {
  status_->setText(FromUtf8(text));
}

}  // namespace tarvo::vezazodir
