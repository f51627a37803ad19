#include "vezazodir/gui/about_box.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QIcon>
#include <QLabel>

namespace tarvo::vezazodir {

TAboutBox::TAboutBox(QWidget* parent) : QDialog(parent), version_(new QLabel(this)) {
  setObjectName(QStringLiteral("AboutBox"));
  setWindowTitle(tr("About"));

  auto* icon = new QLabel(this);
  icon->setPixmap(windowIcon().pixmap(64, 64));
  auto* name = new QLabel(QStringLiteral("<b>Tarvo Vezazodir</b>"), this);
  auto* purpose = new QLabel(
      tr("Protocol workbench for the Tarvo Bluetooth serial-port module (VELDA chip)"), this);
  purpose->setWordWrap(true);
  auto* version_caption = new QLabel(tr("Version:"), this);
  version_->setObjectName(QStringLiteral("Label_Version"));
  version_->setTextInteractionFlags(Qt::TextSelectableByMouse);

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);

  auto* layout = new QGridLayout(this);
  layout->addWidget(icon, 0, 0, 3, 1, Qt::AlignTop);
  layout->addWidget(name, 0, 1, 1, 2);
  layout->addWidget(purpose, 1, 1, 1, 2);
  layout->addWidget(version_caption, 2, 1);
  layout->addWidget(version_, 2, 2);
  layout->setColumnStretch(2, 1);
  layout->addWidget(buttons, 3, 0, 1, 3);
  setFixedWidth(360);
}

void TAboutBox::SetVersionText(const QString& version) {
  version_->setText(version);
}

QString TAboutBox::versionText() const {
  return version_->text();
}

}  // namespace tarvo::vezazodir
