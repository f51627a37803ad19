#include "vezazodir/gui/eeprom_form.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QShowEvent>
#include <QVBoxLayout>
#include <algorithm>

#include "qtplatform/qt_text.h"
#include "vezazodir/gui/tool_widgets.h"

namespace tarvo::vezazodir {

using qtplatform::FromUtf8;
namespace {

constexpr int kDesignHeight = 460;
constexpr int kTextMargin = 6;     // the text's margin inside its frame
constexpr int kWindowMargin = 12;  // the layout's margin

// Dump lines hold 8-bit character codes; the window's character set shows each as one character.
QString FromLatin1(std::string_view line) {
  return QString::fromLatin1(line.data(), static_cast<qsizetype>(line.size()));
}

}  // namespace

TEepromForm::TEepromForm(SendPacketFunction send, platform::TimerFactory& timers,
                         platform::UserDialogs& dialogs, QWidget* parent)
    : QWidget(parent, Qt::Window),
      reader_(std::move(send), timers, dialogs),
      dump_(MakeStatusArea(kEepromFontFamily, this)),
      progress_(new QProgressBar(this)),
      refresh_(new QPushButton(FromUtf8(kEepromRefreshButton), this)),
      close_(new QPushButton(FromUtf8(kEepromCloseButton), this)) {
  setObjectName(QStringLiteral("EepromForm"));
  setWindowTitle(FromUtf8(kEepromWindowCaption));
  dump_->setObjectName(QStringLiteral("Memo_Eeprom"));
  dump_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  dump_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  dump_->setPlainText(FromUtf8(kEepromInitialLine));
  progress_->setObjectName(QStringLiteral("ProgressBar"));
  progress_->setRange(0, static_cast<int>(kEepromSize));
  progress_->setValue(0);
  refresh_->setObjectName(QStringLiteral("Button_Refresh"));
  close_->setObjectName(QStringLiteral("Button_Close"));

  auto* bottom = new QHBoxLayout;
  bottom->addWidget(progress_, 1);
  bottom->addWidget(refresh_);
  bottom->addWidget(close_);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(dump_, 1);
  layout->addLayout(bottom);
  setMinimumWidth(kEepromMinWidth);
  setMaximumWidth(kEepromMaxWidth);
  // Wide enough for a whole dump line in whatever fixed-pitch font stands in for the family.
  const int line_width = dump_->fontMetrics().horizontalAdvance(FromUtf8(kEepromInitialLine)) +
                         dump_->verticalScrollBar()->sizeHint().width() +
                         2 * (dump_->frameWidth() + kTextMargin) + 2 * kWindowMargin;
  resize(std::clamp(line_width, kEepromMinWidth, kEepromMaxWidth), kDesignHeight);

  reader_.SetLinesAdded([this](std::span<const std::string> lines) { AddLines(lines); });
  reader_.SetChanged([this] { ShowState(); });
  connect(refresh_, &QPushButton::clicked, this, [this] { reader_.Start(); });
  connect(close_, &QPushButton::clicked, this, &QWidget::close);
}

TEepromForm::~TEepromForm() {
  reader_.SetLinesAdded({});
  reader_.SetChanged({});
}

void TEepromForm::AddLines(std::span<const std::string> lines) {
  QStringList text;
  for (const std::string& line : lines) text << FromLatin1(line);
  // One update of the text area per confirm.
  dump_->appendPlainText(text.join(QLatin1Char('\n')));
}

void TEepromForm::ShowState() {
  if (reader_.Lines().empty()) dump_->clear();
  progress_->setValue(static_cast<int>(reader_.Progress()));
  refresh_->setEnabled(reader_.RefreshEnabled());
}

void TEepromForm::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Only a real show starts a read, not the window coming back from being minimised.
  if (!event->spontaneous()) reader_.Start();
}

void TEepromForm::closeEvent(QCloseEvent* event) {
  reader_.Close();
  QWidget::closeEvent(event);
}

}  // namespace tarvo::vezazodir
