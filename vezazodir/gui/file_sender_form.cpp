#include "vezazodir/gui/file_sender_form.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <limits>

#include "qtplatform/qt_text.h"

namespace tarvo::vezazodir {

using qtplatform::FromUtf8;
namespace {

constexpr int kDesignWidth = 300;

QLabel* MakeLabel(const char* name, std::string_view text, QWidget* parent) {
  auto* label = new QLabel(FromUtf8(text), parent);
  label->setObjectName(QLatin1String(name));
  return label;
}

}  // namespace

TFileSenderForm::TFileSenderForm(SendPacketFunction send, platform::Clock& clock,
                                 platform::TimerFactory& timers, platform::UserDialogs& dialogs,
                                 QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      sender_(std::move(send), clock, timers, dialogs),
      rate_(MakeLabel("Label_TransferRate", kTransferRateInitial, this)),
      progress_(new QProgressBar(this)),
      amount_(MakeLabel("Label_Amount", kAmountInitial, this)),
      remaining_(MakeLabel("Label_TimeRemaining", kTimeRemainingUnknown, this)),
      total_(MakeLabel("Label_TimeTotal", kTimeTotalUnknown, this)),
      cancel_(new QPushButton(FromUtf8(kSendFileCancelButton), this)) {
  setObjectName(QStringLiteral("FileSenderForm"));
  setWindowTitle(FromUtf8(kSendFileInitialCaption));
  setWindowModality(Qt::ApplicationModal);
  progress_->setObjectName(QStringLiteral("ProgressBar"));
  progress_->setRange(0, 0);
  progress_->setTextVisible(false);
  cancel_->setObjectName(QStringLiteral("Button_Cancel"));

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(rate_);
  layout->addWidget(progress_);
  layout->addWidget(amount_);
  layout->addWidget(remaining_);
  layout->addWidget(total_);
  layout->addWidget(cancel_, 0, Qt::AlignHCenter);
  setFixedWidth(kDesignWidth);

  sender_.SetChanged([this] { ShowState(); });
  sender_.SetFinished([this](SendResult result) {
    done(result == SendResult::kDone ? QDialog::Accepted : QDialog::Rejected);
  });
  connect(cancel_, &QPushButton::clicked, this, [this] { sender_.Cancel(); });
  // However the window closes (a result, "&Cancel", the close box, Escape): the transfer stops
  // and the file is closed.
  connect(this, &QDialog::finished, this, [this] { sender_.Closed(); });
}

TFileSenderForm::~TFileSenderForm() {
  // The sender goes before the dialog, which may still hide on its way out.
  disconnect(this, &QDialog::finished, this, nullptr);
  sender_.SetFinished({});
  sender_.SetChanged({});
}

bool TFileSenderForm::Start(const std::string& path) {
  if (isVisible() || !sender_.Open(path)) return false;
  show();
  sender_.Shown();
  return true;
}

void TFileSenderForm::ShowState() {
  setWindowTitle(FromUtf8(sender_.Caption()));
  rate_->setText(FromUtf8(sender_.RateLabel()));
  amount_->setText(FromUtf8(sender_.AmountLabel()));
  remaining_->setText(FromUtf8(sender_.RemainingLabel()));
  total_->setText(FromUtf8(sender_.TotalLabel()));
  const uint64_t size = sender_.FileSize();
  int shift = 0;  // the bar holds an int: larger files are scaled down
  while ((size >> shift) > static_cast<uint64_t>(std::numeric_limits<int>::max())) {
    ++shift;
  }
  const int maximum = static_cast<int>(size >> shift);
  // An empty file keeps a bar that stands still rather than one that runs for ever.
  progress_->setRange(0, maximum > 0 ? maximum : 1);
  progress_->setValue(static_cast<int>(sender_.BytesDone() >> shift));
}

}  // namespace tarvo::vezazodir
