#include "vezazodir/gui/send_string_box.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "vezazodir/gui/packet_editor_grid.h"

namespace tarvo::vezazodir {
namespace {

QPushButton* Button(const char* name, const QString& text, QWidget* parent) {
  auto* button = new QPushButton(text, parent);
  button->setObjectName(QLatin1String(name));
  button->setAutoDefault(false);
  return button;
}

}  // namespace

SendStringBox::SendStringBox(PacketEditor& editor, CommandDirectory& directory,
                             DeferredMessages& messages, QWidget* parent)
    : QGroupBox(tr("Send string"), parent), editor_(editor) {
  setObjectName(QStringLiteral("GroupBox_SendString"));
  send_ = Button("Button_Send", tr("Send"), this);
  send_->setToolTip(tr("Send packet to dongle"));
  QPushButton* calc = Button("Button_CalcChkSumAndLength", tr("Calc checksum and length"), this);
  QPushButton* save = Button("Button3", tr("Save bytes as command"), this);
  QPushButton* brk = Button("Button2", tr("Generate break"), this);
  grid_ = new PacketEditorGrid(editor, messages, this);
  auto* label = new QLabel(tr("HEX/ASCII input:"), this);
  label->setBuddy(grid_);

  connect(send_, &QPushButton::clicked, this, [this] { editor_.Send(); });
  connect(calc, &QPushButton::clicked, this, [this] { editor_.CalcChecksumAndLength(); });
  connect(save, &QPushButton::clicked, this, [&directory] { directory.SaveBytesAsCommand(); });
  connect(brk, &QPushButton::clicked, this, [this] { editor_.GenerateBreak(); });
  send_->setEnabled(editor_.SendEnabled());
  editor_.SetSendEnabledChanged([this](bool enabled) { send_->setEnabled(enabled); });

  auto* buttons = new QHBoxLayout;
  buttons->addWidget(send_);
  buttons->addWidget(calc);
  buttons->addWidget(save);
  buttons->addWidget(brk);
  buttons->addStretch();
  auto* layout = new QVBoxLayout(this);
  layout->setSpacing(4);
  layout->addLayout(buttons);
  layout->addWidget(label);
  layout->addWidget(grid_);
}

SendStringBox::~SendStringBox() {
  editor_.SetSendEnabledChanged({});
}

}  // namespace tarvo::vezazodir
