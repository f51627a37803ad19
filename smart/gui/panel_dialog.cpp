#include "smart/gui/panel_dialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>

#include "qtplatform/qt_text.h"
#include "smart/gui/led_icons.h"
#include "smart/ui/panel_controller.h"

namespace tarvo::smart {
namespace {

using qtplatform::FromUtf8;
using qtplatform::ToUtf8;

// Captions may carry a mnemonic ('&' before its letter); the accessible name is the caption as the
// user reads it.
QString Plain(std::string_view caption) {
  return FromUtf8(caption).remove(QLatin1Char('&'));
}

QPushButton* Button(std::string_view caption, const char* object_name, QWidget* parent) {
  auto* button = new QPushButton(FromUtf8(caption), parent);
  button->setObjectName(QLatin1String(object_name));
  button->setAccessibleName(Plain(caption));
  // Enter runs the button the controller names, never the one that happens to have the focus.
  button->setAutoDefault(false);
  return button;
}

QCheckBox* Check(std::string_view caption, const char* object_name, QWidget* parent) {
  auto* box = new QCheckBox(FromUtf8(caption), parent);
  box->setObjectName(QLatin1String(object_name));
  box->setAccessibleName(Plain(caption));
  return box;
}

QToolButton* Led(std::string_view caption, LedShape shape, QWidget* parent) {
  auto* led = new QToolButton(parent);
  led->setObjectName(FromUtf8(caption));
  led->setAccessibleName(FromUtf8(caption));
  led->setToolTip(FromUtf8(caption));
  led->setIcon(LedIcon(shape));
  led->setIconSize(QSize(16, 16));
  led->setAutoRaise(true);
  led->setFocusPolicy(Qt::NoFocus);
  led->setEnabled(false);  // dark until the controller lights it
  return led;
}

/// A label for `buddy`; the buddy is named after it.
QLabel* Label(std::string_view caption, QWidget* buddy, QWidget* parent) {
  auto* label = new QLabel(FromUtf8(caption), parent);
  label->setBuddy(buddy);
  buddy->setAccessibleName(Plain(caption));
  return label;
}

QComboBox* Combo(const char* object_name, QWidget* parent) {
  auto* combo = new QComboBox(parent);
  combo->setObjectName(QLatin1String(object_name));
  return combo;
}

QLineEdit* Edit(const char* object_name, QWidget* parent) {
  auto* edit = new QLineEdit(parent);
  edit->setObjectName(QLatin1String(object_name));
  return edit;
}

void ShowText(QLineEdit* edit, const std::string& text) {
  const QString shown = FromUtf8(text);
  if (edit->text() != shown) edit->setText(shown);
}

}  // namespace

PanelDialog::PanelDialog(PanelController& controller, QWidget* parent)
    : QDialog(parent), controller_(controller) {
  setWindowTitle(FromUtf8(kPanelTitle));
  setObjectName(QStringLiteral("PanelDialog"));
  setSizeGripEnabled(true);
  Build();
  Bind();
  for (const auto& line : controller_.status_list()) AppendStatus(line);
  controller_.SetStatusListener([this](const std::string& line) { AppendStatus(line); });
  controller_.SetChangeListener([this] { ShowState(); });
  ShowState();
}

PanelDialog::~PanelDialog() {
  controller_.SetStatusListener(nullptr);
  controller_.SetChangeListener(nullptr);
  if (wait_cursor_) QApplication::restoreOverrideCursor();
}

void PanelDialog::Build() {
  // Widgets are made in reading order, so the tab order is the reading order.
  auto* top = new QVBoxLayout(this);

  // Port and module row.
  auto* port_row = new QHBoxLayout;
  com_port_ = Combo("comPort", this);
  for (auto entry : kComPortEntries) com_port_->addItem(FromUtf8(entry));
  speed_ = Combo("speed", this);
  for (auto entry : kSpeedEntries) speed_->addItem(QString::number(entry));
  port_row->addWidget(Label("COM &Port:", com_port_, this));
  port_row->addWidget(com_port_);
  port_row->addWidget(Label("Sp&eed:", speed_, this));
  port_row->addWidget(speed_);
  connect_ = Button("&Connect", "connect", this);
  port_row->addWidget(connect_);
  no_eeprom_ = Check("no EEPROM", "noEeprom", this);
  auto_baud_ = Check("AutoBaudrate", "autoBaud", this);
  uart_break_ = Button("UART Break", "uartBreak", this);
  port_row->addWidget(no_eeprom_);
  port_row->addWidget(auto_baud_);
  port_row->addStretch();
  port_row->addWidget(uart_break_);
  top->addLayout(port_row);

  auto* patch_row = new QHBoxLayout;
  patch_path_ = Edit("patchPath", this);
  patch_path_->setAccessibleName(QStringLiteral("Patch file"));
  select_patch_ = Button("Select Patch", "selectPatch", this);
  patch_now_ = Button("Patch Now", "patchNow", this);
  general_init_ = Button("General Init", "generalInit", this);
  reset_ = Button("&Reset", "reset", this);
  patch_row->addWidget(patch_path_, 1);
  patch_row->addWidget(select_patch_);
  patch_row->addWidget(patch_now_);
  patch_row->addWidget(general_init_);
  patch_row->addWidget(reset_);
  top->addLayout(patch_row);

  // Local device on the left, remote devices and links on the right.
  auto* middle = new QHBoxLayout;
  auto* left = new QVBoxLayout;
  auto* local = new QGridLayout;
  address_ = Edit("address", this);
  set_address_ = Button("Set BDAddr", "setBdAddr", this);
  name_ = Edit("name", this);
  set_name_ = Button("Set Name", "setName", this);
  pin_ = Edit("pin", this);
  set_pin_ = Button("Set Pin", "setPin", this);
  scan_mode_ = Combo("scanMode", this);
  for (const auto& entry : kScanModeEntries) scan_mode_->addItem(FromUtf8(entry.text));
  force_master_ = Check("&Force Master", "forceMaster", this);
  local->addWidget(Label("&BDADDR:", address_, this), 0, 0);
  local->addWidget(address_, 0, 1);
  local->addWidget(set_address_, 0, 2);
  local->addWidget(Label("N&ame:", name_, this), 1, 0);
  local->addWidget(name_, 1, 1);
  local->addWidget(set_name_, 1, 2);
  local->addWidget(Label("PinC&ode:", pin_, this), 2, 0);
  local->addWidget(pin_, 2, 1);
  local->addWidget(set_pin_, 2, 2);
  local->addWidget(Label("&ScanMode:", scan_mode_, this), 3, 0);
  local->addWidget(scan_mode_, 3, 1);
  local->addWidget(force_master_, 3, 2);
  left->addLayout(local);

  auto* services = new QGroupBox(QStringLiteral("Local SDB"), this);
  services->setAccessibleName(QStringLiteral("Local SDB"));
  auto* services_grid = new QGridLayout(services);
  static constexpr std::array<std::pair<std::string_view, const char*>, kServiceBoxes>
      kServiceCaptions = {{{"SPP", "serviceSpp"},
                           {"DUN GW", "serviceDunGw"},
                           {"Voice GW", "serviceVoiceGw"},
                           {"Headset", "serviceHeadset"}}};
  for (std::size_t i = 0; i < kServiceBoxes; ++i) {
    services_[i] = Check(kServiceCaptions[i].first, kServiceCaptions[i].second, services);
    services_grid->addWidget(services_[i], static_cast<int>(i / 2), static_cast<int>(i % 2));
  }
  left->addWidget(services);

  auto* classes = new QGroupBox(QStringLiteral("Class of Device"), this);
  classes->setAccessibleName(QStringLiteral("Class of Device"));
  auto* classes_grid = new QGridLayout(classes);
  for (std::size_t i = 0; i < classes_.size(); ++i) {
    const auto text = kClassOfDeviceEntries[i].text;
    classes_[i] = new QRadioButton(FromUtf8(text), classes);
    classes_[i]->setObjectName(QStringLiteral("class") + QString::number(i));
    classes_[i]->setAccessibleName(FromUtf8(text));
    classes_grid->addWidget(classes_[i], static_cast<int>(i / 2), static_cast<int>(i % 2));
  }
  left->addWidget(classes);
  left->addStretch();
  middle->addLayout(left, 1);

  auto* right = new QVBoxLayout;
  auto* inquiry_row = new QHBoxLayout;
  inquiry_ = Button("&Inquiry", "inquiry", this);
  device_ = Combo("device", this);
  device_->setAccessibleName(QStringLiteral("Devices"));
  device_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  device_->setMinimumContentsLength(24);
  get_names_ = Button("&Get Names", "getNames", this);
  inquiry_row->addWidget(inquiry_);
  inquiry_row->addWidget(device_, 1);
  inquiry_row->addWidget(get_names_);
  right->addLayout(inquiry_row);

  auto* spp = new QGroupBox(QStringLiteral("SPP/DUN"), this);
  spp->setAccessibleName(QStringLiteral("SPP/DUN"));
  auto* spp_grid = new QGridLayout(spp);
  dun_ = Check("DUN", "dun", spp);
  spp_connect_ = Button("Connect", "sppConnect", spp);
  spp_led_ = Led("SPPLED", LedShape::kBar, spp);
  spp_data_ = Edit("sppData", spp);
  spp_data_->setAccessibleName(QStringLiteral("SPP data"));
  spp_send_ = Button("Send", "sppSend", spp);
  transparent_ = Button("&Transparent", "transparent", spp);
  auto* file = new QGroupBox(QStringLiteral("File"), spp);
  file->setAccessibleName(QStringLiteral("File"));
  auto* file_row = new QHBoxLayout(file);
  file_send_ = Button("Send", "fileSend", file);
  file_save_ = Button("Save", "fileSave", file);
  file_row->addWidget(file_send_);
  file_row->addWidget(file_save_);
  spp_grid->addWidget(dun_, 0, 0);
  spp_grid->addWidget(spp_connect_, 0, 1);
  spp_grid->addWidget(spp_led_, 0, 2, Qt::AlignLeft);
  spp_grid->addWidget(spp_data_, 1, 0, 1, 3);
  spp_grid->addWidget(spp_send_, 1, 3);
  spp_grid->addWidget(transparent_, 0, 3);
  spp_grid->addWidget(file, 2, 0, 1, 4);
  spp_grid->setColumnStretch(2, 1);
  right->addWidget(spp);

  auto* dun_gateway = new QGroupBox(QStringLiteral("DUN Gateway"), this);
  dun_gateway->setAccessibleName(QStringLiteral("DUN Gateway"));
  auto* dun_row = new QHBoxLayout(dun_gateway);
  modem_port_ = Combo("modemPort", dun_gateway);
  for (auto entry : kComPortEntries) modem_port_->addItem(FromUtf8(entry));
  dun_row->addWidget(Label("Modem Port", modem_port_, dun_gateway));
  dun_row->addWidget(modem_port_);
  dun_led_ = Led("DUNLED", LedShape::kBar, dun_gateway);
  dun_row->addWidget(dun_led_);
  status_filter_ = Check("Status Filter", "statusFilter", dun_gateway);
  dun_row->addStretch();
  dun_row->addWidget(status_filter_);
  right->addWidget(dun_gateway);
  right->addStretch();
  middle->addLayout(right, 1);
  top->addLayout(middle);

  // Voice gateway and headset side by side.
  auto* audio = new QHBoxLayout;
  auto* gateway = new QGroupBox(QStringLiteral("Voice Gateway"), this);
  gateway->setAccessibleName(QStringLiteral("Voice Gateway"));
  auto* gateway_grid = new QGridLayout(gateway);
  auto add_audio = [this](std::string_view caption, const char* name, QWidget* parent,
                          AudioButton which) {
    auto* button = Button(caption, name, parent);
    connect(button, &QPushButton::clicked, this,
            [this, which] { Run([&] { controller_.AudioClicked(which); }); });
    return button;
  };
  gateway_grid->addWidget(
      add_audio("Start Pairing", "startPairing", gateway, AudioButton::kStartPairing), 0, 0, 1, 2);
  use_stored_device_ = Check("use stored device", "useStoredDevice", gateway);
  gateway_grid->addWidget(use_stored_device_, 0, 2, 1, 2);
  gateway_grid->addWidget(add_audio("&YES", "yes", gateway, AudioButton::kYes), 1, 0);
  gateway_grid->addWidget(add_audio("NO", "no", gateway, AudioButton::kNo), 1, 1);
  gateway_grid->addWidget(
      add_audio("Audio transfer", "audioTransfer", gateway, AudioButton::kAudioTransfer), 1, 2, 1,
      2);
  gateway_grid->addWidget(add_audio("Mic +", "gatewayMicUp", gateway, AudioButton::kGatewayMicUp),
                          2, 0);
  gateway_grid->addWidget(
      add_audio("Mic -", "gatewayMicDown", gateway, AudioButton::kGatewayMicDown), 2, 1);
  gateway_grid->addWidget(
      add_audio("Speak +", "gatewaySpeakUp", gateway, AudioButton::kGatewaySpeakUp), 2, 2);
  gateway_grid->addWidget(
      add_audio("Speak -", "gatewaySpeakDown", gateway, AudioButton::kGatewaySpeakDown), 2, 3);
  hsag_led_ = Led("HSAGLED", LedShape::kBar, gateway);
  gateway_grid->addWidget(hsag_led_, 0, 4);
  audio->addWidget(gateway, 1);

  auto* headset = new QGroupBox(QStringLiteral("Headset"), this);
  headset->setAccessibleName(QStringLiteral("Headset"));
  auto* headset_grid = new QGridLayout(headset);
  pairing_mode_ = Check("Pairing Mode", "pairingMode", headset);
  headset_grid->addWidget(pairing_mode_, 0, 0, 1, 2);
  headset_grid->addWidget(add_audio("&Hook on/off", "hook", headset, AudioButton::kHookOnOff), 1, 0,
                          1, 2);
  headset_grid->addWidget(add_audio("Mic +", "headsetMicUp", headset, AudioButton::kHeadsetMicUp),
                          2, 0);
  headset_grid->addWidget(
      add_audio("Mic -", "headsetMicDown", headset, AudioButton::kHeadsetMicDown), 2, 1);
  headset_grid->addWidget(
      add_audio("Speak +", "headsetSpeakUp", headset, AudioButton::kHeadsetSpeakUp), 2, 2);
  headset_grid->addWidget(
      add_audio("Speak -", "headsetSpeakDown", headset, AudioButton::kHeadsetSpeakDown), 2, 3);
  hs_led_ = Led("HSLED", LedShape::kBar, headset);
  headset_grid->addWidget(hs_led_, 0, 3, Qt::AlignRight);
  audio->addWidget(headset, 1);
  top->addLayout(audio);

  // Status list and the file buttons.
  auto* status_row = new QHBoxLayout;
  status_ = new QListWidget(this);
  status_->setObjectName(QStringLiteral("status"));
  status_->setUniformItemSizes(true);
  status_row->addWidget(Label("Stat&us:", status_, this), 0, Qt::AlignTop);
  status_row->addWidget(status_, 1);
  top->addLayout(status_row, 1);

  auto* bottom = new QHBoxLayout;
  acl_count_ = new QLabel(QStringLiteral("0"), this);
  acl_count_->setObjectName(QStringLiteral("aclCount"));
  acl_count_->setMinimumWidth(acl_count_->fontMetrics().horizontalAdvance(QStringLiteral("00")));
  auto* acl_label = new QLabel(QStringLiteral("Active ACLs:"), this);
  acl_label->setBuddy(acl_count_);
  acl_count_->setAccessibleName(QStringLiteral("Active ACLs:"));
  acl_led_ = Led("ACLLED", LedShape::kDot, this);
  bottom->addWidget(acl_label);
  bottom->addWidget(acl_count_);
  bottom->addWidget(acl_led_);
  bottom->addStretch();
  save_log_ = Check("Save Log", "saveLog", this);
  load_config_ = Button("Load Config", "loadConfig", this);
  save_config_ = Button("Save Config", "saveConfig", this);
  about_ = Button("?", "about", this);
  about_->setAccessibleName(Plain(kAboutMenuItem));
  about_->setToolTip(Plain(kAboutMenuItem));
  close_ = Button("C&lose", "close", this);
  bottom->addWidget(save_log_);
  bottom->addWidget(load_config_);
  bottom->addWidget(save_config_);
  bottom->addWidget(about_);
  bottom->addWidget(close_);
  top->addLayout(bottom);
}

template <typename Action>
void PanelDialog::Run(Action&& action) {
  action();
  ShowState();
}

void PanelDialog::Bind() {
  PanelController& c = controller_;
  auto on_click = [this](QPushButton* button, auto action) {
    connect(button, &QPushButton::clicked, this, [this, action] { Run(action); });
  };
  connect(com_port_, &QComboBox::currentIndexChanged, this,
          [this](int index) { Run([&] { controller_.SelectComPort(index); }); });
  connect(speed_, &QComboBox::currentIndexChanged, this,
          [this](int index) { Run([&] { controller_.SelectSpeed(index); }); });
  on_click(connect_, [&c] { c.ConnectClicked(); });
  connect(no_eeprom_, &QCheckBox::clicked, this,
          [this](bool on) { Run([&] { controller_.NoEepromClicked(on); }); });
  connect(auto_baud_, &QCheckBox::clicked, this,
          [this](bool on) { Run([&] { controller_.AutoBaudClicked(on); }); });
  on_click(uart_break_, [&c] { c.UartBreakClicked(); });
  on_click(select_patch_, [&c] { c.SelectPatchClicked(); });
  on_click(patch_now_, [&c] { c.PatchNowClicked(); });
  on_click(general_init_, [&c] { c.GeneralInitClicked(); });
  on_click(reset_, [&c] { c.ResetClicked(); });
  on_click(set_address_, [&c] { c.SetBdAddrClicked(); });
  on_click(set_name_, [&c] { c.SetNameClicked(); });
  on_click(set_pin_, [&c] { c.SetPinClicked(); });
  connect(scan_mode_, &QComboBox::currentIndexChanged, this, [this](int index) {
    controller_.controls().scan_mode = index;
    Run([&] { controller_.ScanModeSelected(index); });
  });
  connect(force_master_, &QCheckBox::clicked, this,
          [this](bool on) { Run([&] { controller_.ForceMasterClicked(on); }); });
  for (std::size_t i = 0; i < kServiceBoxes; ++i) {
    connect(services_[i], &QCheckBox::clicked, this, [this, i](bool on) {
      Run([&] { controller_.ServiceClicked(static_cast<ServiceBox>(i), on); });
    });
  }
  for (std::size_t i = 0; i < classes_.size(); ++i) {
    connect(classes_[i], &QRadioButton::clicked, this,
            [this, i] { Run([&] { controller_.ClassOfDeviceClicked(static_cast<int>(i)); }); });
  }
  on_click(inquiry_, [&c] { c.InquiryClicked(); });
  connect(device_, &QComboBox::currentIndexChanged, this, [this](int index) {
    controller_.controls().device = index;
    shown_controls_.device = index;
  });
  on_click(get_names_, [&c] { c.GetNamesClicked(); });
  connect(dun_, &QCheckBox::clicked, this, [this](bool on) {
    controller_.controls().dun = on;
    shown_controls_.dun = on;
  });
  on_click(spp_connect_, [&c] { c.SppConnectClicked(); });
  on_click(spp_send_, [&c] { c.SendClicked(); });
  on_click(transparent_, [&c] { c.TransparentClicked(); });
  on_click(file_send_, [&c] { c.SendFileClicked(); });
  on_click(file_save_, [&c] { c.SaveFileClicked(); });
  connect(modem_port_, &QComboBox::currentIndexChanged, this,
          [this](int index) { Run([&] { controller_.ModemPortSelected(index); }); });
  connect(status_filter_, &QCheckBox::clicked, this,
          [this](bool on) { Run([&] { controller_.StatusFilterClicked(on); }); });
  connect(use_stored_device_, &QCheckBox::clicked, this,
          [this](bool on) { Run([&] { controller_.UseStoredDeviceClicked(on); }); });
  connect(pairing_mode_, &QCheckBox::clicked, this,
          [this](bool on) { Run([&] { controller_.PairingModeClicked(on); }); });
  connect(save_log_, &QCheckBox::clicked, this,
          [this](bool on) { Run([&] { controller_.SaveLogClicked(on); }); });
  on_click(load_config_, [&c] { c.LoadConfigClicked(); });
  on_click(save_config_, [&c] { c.SaveConfigClicked(); });
  connect(about_, &QPushButton::clicked, this, &PanelDialog::ShowAbout);
  connect(close_, &QPushButton::clicked, this, &QDialog::close);

  // What the user types reaches the controller at once, so an action always sees it.
  auto bind_edit = [this](QLineEdit* edit, std::string PanelControls::*field) {
    connect(edit, &QLineEdit::textEdited, this, [this, field](const QString& text) {
      controller_.controls().*field = ToUtf8(text);
      shown_controls_.*field = controller_.controls().*field;
    });
    edit->installEventFilter(this);
  };
  bind_edit(address_, &PanelControls::address);
  bind_edit(name_, &PanelControls::name);
  bind_edit(pin_, &PanelControls::pin);
  bind_edit(spp_data_, &PanelControls::spp_data);
  bind_edit(patch_path_, &PanelControls::patch_path);
}

bool PanelDialog::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::FocusIn) {
    if (watched == address_) Run([&] { controller_.FocusEdit(PanelEdit::kAddress); });
    if (watched == name_) Run([&] { controller_.FocusEdit(PanelEdit::kName); });
    if (watched == pin_) Run([&] { controller_.FocusEdit(PanelEdit::kPin); });
    if (watched == spp_data_) Run([&] { controller_.FocusEdit(PanelEdit::kSppData); });
  }
  return QDialog::eventFilter(watched, event);
}

QPushButton* PanelDialog::DefaultPushButton() const {
  switch (shown_indicators_.default_button) {
    case DefaultButton::kConnect: return connect_;
    case DefaultButton::kSetBdAddr: return set_address_;
    case DefaultButton::kSetName: return set_name_;
    case DefaultButton::kSetPin: return set_pin_;
    case DefaultButton::kSend: return spp_send_;
    case DefaultButton::kClose: break;
  }
  return close_;
}

void PanelDialog::ShowState() {
  const PanelControls& c = controller_.controls();
  const PanelIndicators& in = controller_.indicators();
  const bool all = first_show_;
  first_show_ = false;
  PanelControls& was = shown_controls_;
  PanelIndicators& had = shown_indicators_;
  if (!all && c == was && in == had && controller_.devices() == shown_devices_) return;

  // The user's own signals are not raised by what the controller shows.
  const QSignalBlocker blockers[] = {QSignalBlocker(com_port_), QSignalBlocker(speed_),
                                     QSignalBlocker(scan_mode_), QSignalBlocker(modem_port_),
                                     QSignalBlocker(device_)};

  if (all || c.com_port != was.com_port) com_port_->setCurrentIndex(c.com_port);
  if (all || c.speed != was.speed) speed_->setCurrentIndex(c.speed);
  if (all || c.scan_mode != was.scan_mode) scan_mode_->setCurrentIndex(c.scan_mode);
  if (all || c.modem_port != was.modem_port) modem_port_->setCurrentIndex(c.modem_port);
  if (all || c.name != was.name) ShowText(name_, c.name);
  if (all || c.pin != was.pin) ShowText(pin_, c.pin);
  if (all || c.address != was.address) ShowText(address_, c.address);
  if (all || c.spp_data != was.spp_data) ShowText(spp_data_, c.spp_data);
  if (all || c.patch_path != was.patch_path) ShowText(patch_path_, c.patch_path);
  for (std::size_t i = 0; i < kServiceBoxes; ++i) services_[i]->setChecked(c.services[i]);
  for (std::size_t i = 0; i < classes_.size(); ++i) {
    // A radio group with no choice needs its exclusivity lifted to clear the checked one.
    const bool on = static_cast<int>(i) == c.class_of_device;
    if (classes_[i]->isChecked() != on) {
      classes_[i]->setAutoExclusive(false);
      classes_[i]->setChecked(on);
      classes_[i]->setAutoExclusive(true);
    }
  }
  status_filter_->setChecked(c.status_filter);
  force_master_->setChecked(c.force_master);
  pairing_mode_->setChecked(c.pairing_mode);
  no_eeprom_->setChecked(c.no_eeprom);
  auto_baud_->setChecked(c.auto_baud);
  dun_->setChecked(c.dun);
  save_log_->setChecked(c.save_log);
  use_stored_device_->setChecked(c.use_stored_device);

  if (all || controller_.devices() != shown_devices_) {
    shown_devices_ = controller_.devices();
    device_->clear();
    for (const auto& line : shown_devices_) device_->addItem(FromUtf8(line));
  }
  if (device_->currentIndex() != c.device) device_->setCurrentIndex(c.device);
  was = c;

  connect_->setText(QLatin1Char('&') + FromUtf8(in.connect_caption));
  connect_->setAccessibleName(FromUtf8(in.connect_caption));
  spp_connect_->setText(FromUtf8(in.spp_connect_caption));
  spp_connect_->setAccessibleName(FromUtf8(in.spp_connect_caption));
  const std::pair<QToolButton*, bool> leds[] = {{spp_led_, in.spp_led},
                                                {dun_led_, in.dun_led},
                                                {hsag_led_, in.hsag_led},
                                                {hs_led_, in.hs_led},
                                                {acl_led_, in.acl_led}};
  for (const auto& [led, lit] : leds) {
    led->setEnabled(lit);
    led->setAccessibleDescription(lit ? QStringLiteral("on") : QStringLiteral("off"));
  }
  acl_count_->setText(FromUtf8(in.acl_count));
  select_patch_->setEnabled(in.select_patch_enabled);
  patch_now_->setEnabled(in.patch_now_enabled);
  no_eeprom_->setEnabled(in.no_eeprom_enabled);
  patch_path_->setEnabled(in.patch_path_enabled);
  auto_baud_->setEnabled(in.auto_baud_enabled);
  general_init_->setEnabled(in.general_init_enabled);
  if (in.wait_cursor != wait_cursor_) {
    wait_cursor_ = in.wait_cursor;
    if (wait_cursor_) {
      QApplication::setOverrideCursor(Qt::WaitCursor);
    } else {
      QApplication::restoreOverrideCursor();
    }
  }
  if (all || in.default_button != had.default_button) {
    QPushButton* before = DefaultPushButton();
    had = in;
    before->setDefault(false);
    DefaultPushButton()->setDefault(true);
  }
  had = in;
}

void PanelDialog::AppendStatus(const std::string& line) {
  status_->addItem(FromUtf8(line));
  while (static_cast<std::size_t>(status_->count()) > PanelController::kStatusListLimit) {
    delete status_->takeItem(0);
  }
  status_->setCurrentRow(status_->count() - 1);
}

void PanelDialog::ShowAbout() {
  controller_.app().dialogs().ShowMessage(kAboutText, kAboutCaption,
                                          platform::MessageIcon::kInformation);
}

void PanelDialog::contextMenuEvent(QContextMenuEvent* event) {
  QMenu menu(this);
  menu.addAction(FromUtf8(kAboutMenuItem), this, &PanelDialog::ShowAbout);
  menu.exec(event->globalPos());
}

void PanelDialog::reject() {
  close();  // Escape asks as "Close" does
}

void PanelDialog::closeEvent(QCloseEvent* event) {
  if (!closing_allowed_ && !controller_.CloseClicked()) {
    event->ignore();
    return;
  }
  closing_allowed_ = true;
  event->accept();
  QDialog::done(QDialog::Accepted);
}

}  // namespace tarvo::smart
