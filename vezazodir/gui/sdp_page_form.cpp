#include "vezazodir/gui/sdp_page_form.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "qtplatform/qt_text.h"

namespace tarvo::vezazodir {

using qtplatform::FromUtf8;
using qtplatform::ToUtf8;
namespace {

QString FromLatin1(std::string_view text) {
  return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

// The name goes into the record one byte per character; characters beyond 8 bits become "?".
std::string ToLatin1(const QString& text) {
  return text.toLatin1().toStdString();
}

QString ObjectName(std::string_view page_class) {
  // The form's class without its leading T, as forms name their instances.
  if (!page_class.empty() && page_class.front() == 'T') page_class.remove_prefix(1);
  return FromUtf8(page_class);
}

}  // namespace

TGenericSdpForm::TGenericSdpForm(SdpPage& page, platform::UserDialogs& dialogs,
                                 LoadPacketFunction load, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      page_(page),
      dialogs_(dialogs),
      load_(std::move(load)),
      port_(new QComboBox(this)),
      name_(new QLineEdit(this)),
      create_(new QPushButton(FromUtf8(kSdpCreateButton), this)),
      back_(new QPushButton(FromUtf8(kSdpBackButton), this)),
      close_(new QPushButton(FromUtf8(kSdpCloseButton), this)) {
  const SdpProfileInfo& info = page.info();
  setObjectName(ObjectName(info.page_class));
  setWindowTitle(FromUtf8(info.caption));

  auto* security = new QGroupBox(FromUtf8(kSdpSecurityGroup), this);
  security->setObjectName(QStringLiteral("GroupBox_Security"));
  auto* security_layout = new QVBoxLayout(security);
  const auto boxes = SdpSecurityBoxes();
  for (std::size_t i = 0; i < boxes.size(); ++i) {
    auto* box = new QCheckBox(FromUtf8(boxes[i].label), security);
    box->setObjectName(FromUtf8(boxes[i].key));
    box->setChecked(page.SecurityChecked(i));
    connect(box, &QCheckBox::toggled, this,
            [this, i](bool on) { page_.SetSecurityChecked(i, on); });
    security_layout->addWidget(box);
    security_.push_back(box);
  }

  auto* settings = new QGroupBox(FromUtf8(kSdpSettingsGroup), this);
  settings->setObjectName(QStringLiteral("GroupBox_Settings"));
  auto* grid = new QGridLayout(settings);
  port_->setObjectName(QStringLiteral("ComboBox_LocalPort"));
  port_->setEditable(true);
  for (int port = kMinLocalPort; port <= kMaxLocalPort; ++port) {
    port_->addItem(QString::number(port));
  }
  port_->setEditText(FromUtf8(page.PortText()));
  connect(port_, &QComboBox::editTextChanged, this,
          [this](const QString& text) { page_.SetPortText(ToUtf8(text)); });
  name_->setObjectName(QStringLiteral("Edit_ServiceName"));
  name_->setText(FromLatin1(page.ServiceName()));
  connect(name_, &QLineEdit::textChanged, this,
          [this](const QString& text) { page_.SetServiceName(ToLatin1(text)); });
  grid->addWidget(new QLabel(FromUtf8(kSdpLocalPortLabel), settings), 0, 0);
  grid->addWidget(port_, 0, 1);
  grid->addWidget(new QLabel(FromUtf8(kSdpServiceNameLabel), settings), 1, 0);
  grid->addWidget(name_, 1, 1);
  grid->setColumnStretch(1, 1);
  int row = 2;

  if (const SdpRadioChoice* radio = info.radio; radio != nullptr) {
    auto* group = new QGroupBox(FromUtf8(radio->group), settings);
    group->setObjectName(FromUtf8(radio->key));
    auto* layout = new QVBoxLayout(group);
    radio_first_ = new QRadioButton(FromUtf8(radio->first_label), group);
    auto* second = new QRadioButton(FromUtf8(radio->second_label), group);
    radio_first_->setChecked(page.RadioFirst());
    second->setChecked(!page.RadioFirst());
    connect(radio_first_, &QRadioButton::toggled, this,
            [this](bool on) { page_.SetRadioFirst(on); });
    layout->addWidget(radio_first_);
    layout->addWidget(second);
    grid->addWidget(group, row++, 0, 1, 2);
  }

  if (!info.options.empty()) {
    // Boxes without a group caption stand in "Profile Settings" itself.
    QWidget* holder = settings;
    QVBoxLayout* group_layout = nullptr;
    if (!info.options_group.empty()) {
      auto* group = new QGroupBox(FromUtf8(info.options_group), settings);
      group->setObjectName(QStringLiteral("GroupBox_Options"));
      group_layout = new QVBoxLayout(group);
      grid->addWidget(group, row++, 0, 1, 2);
      holder = group;
    }
    for (std::size_t i = 0; i < info.options.size(); ++i) {
      auto* box = new QCheckBox(FromUtf8(info.options[i].label), holder);
      box->setObjectName(FromUtf8(info.options[i].key));
      box->setChecked(page.OptionChecked(i));
      connect(box, &QCheckBox::toggled, this,
              [this, i](bool on) { page_.SetOptionChecked(i, on); });
      if (group_layout != nullptr) {
        group_layout->addWidget(box);
      } else {
        grid->addWidget(box, row++, 0, 1, 2);
      }
      options_.push_back(box);
    }
  }

  create_->setObjectName(QStringLiteral("Button_Create"));
  create_->setDefault(true);
  back_->setObjectName(QStringLiteral("Button_Back"));
  back_->setAutoDefault(false);
  close_->setObjectName(QStringLiteral("Button_Close"));
  close_->setAutoDefault(false);
  connect(create_, &QPushButton::clicked, this, &TGenericSdpForm::Create);
  connect(back_, &QPushButton::clicked, this, &TGenericSdpForm::Back);
  connect(close_, &QPushButton::clicked, this, &QWidget::close);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(create_);
  buttons->addWidget(back_);
  buttons->addWidget(close_);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(security);
  layout->addWidget(settings);
  layout->addStretch(1);
  layout->addLayout(buttons);
}

void TGenericSdpForm::Create() {
  // The page stays open either way, so the user can correct the values or build more records.
  if (auto frame = page_.Create(dialogs_); frame && load_) load_(*frame);
}

void TGenericSdpForm::Back() {
  hide();
  emit backRequested();
}

void TGenericSdpForm::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
    Back();
    return;
  }
  QDialog::keyPressEvent(event);
}

}  // namespace tarvo::vezazodir
