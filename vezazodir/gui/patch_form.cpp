#include "vezazodir/gui/patch_form.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "qtplatform/qt_text.h"
#include "vezazodir/gui/tool_widgets.h"

namespace tarvo::vezazodir {

using qtplatform::FromUtf8;
namespace {

constexpr int kDesignWidth = 560;
constexpr int kDesignHeight = 420;

}  // namespace

TPatchForm::TPatchForm(SendPacketFunction send, platform::TimerFactory& timers,
                       platform::UserDialogs& dialogs, QWidget* parent)
    : QWidget(parent, Qt::Window),
      download_(std::move(send), timers, dialogs),
      status_(MakeStatusArea(kPatchFontFamily, this)),
      go_(new QPushButton(FromUtf8(kPatchGoButton), this)),
      cancel_(new QPushButton(FromUtf8(kPatchCancelButton), this)) {
  setObjectName(QStringLiteral("PatchForm"));
  setWindowTitle(FromUtf8(kPatchWindowCaption));
  status_->setObjectName(QStringLiteral("Memo_Status"));
  status_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  status_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  go_->setObjectName(QStringLiteral("Button_Go"));
  go_->setToolTip(FromUtf8(kPatchGoHint));
  go_->setDefault(true);
  go_->setAutoDefault(true);
  cancel_->setObjectName(QStringLiteral("Button_Cancel"));

  auto* buttons = new QVBoxLayout;
  buttons->addWidget(go_);
  buttons->addWidget(cancel_);
  buttons->addStretch(1);
  auto* layout = new QHBoxLayout(this);
  layout->addWidget(status_, 1);
  layout->addLayout(buttons);
  resize(kDesignWidth, kDesignHeight);

  download_.SetLinesChanged([this] { ShowLines(); });
  // The core's final message has been shown: the window goes (closeEvent tells the core).
  download_.SetCloseWindow([this] { close(); });
  connect(go_, &QPushButton::clicked, this, [this] { download_.Go(); });
  connect(cancel_, &QPushButton::clicked, this, &QWidget::close);
}

TPatchForm::~TPatchForm() {
  download_.SetCloseWindow({});
  download_.SetLinesChanged({});
}

bool TPatchForm::ShowFile(const std::string& path) {
  // A new file replaces whatever the window held; a download in progress ends without a word to
  // the module, as closing the window does.
  download_.Close();
  status_->clear();
  if (!download_.Show(path)) {
    hide();
    return false;
  }
  ShowLines();
  show();
  raise();
  activateWindow();
  return true;
}

void TPatchForm::ShowLines() {
  QStringList lines;
  for (const std::string& line : download_.StatusLines()) lines << FromToolText(line);
  status_->setPlainText(lines.join(QLatin1Char('\n')));
}

void TPatchForm::closeEvent(QCloseEvent* event) {
  download_.Close();
  QWidget::closeEvent(event);
}

}  // namespace tarvo::vezazodir
