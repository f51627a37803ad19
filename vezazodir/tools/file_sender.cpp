#include "vezazodir/tools/file_sender.h"

#include <algorithm>

namespace tarvo::vezazodir {

FileSender::FileSender(SendPacketFunction send, platform::Clock& clock,
                       platform::TimerFactory& timers, platform::UserDialogs& dialogs)
    : send_(std::move(send)),
      clock_(clock),
      dialogs_(dialogs),
      timer_(timers.CreateTimer([this] { OnRateTimer(); })) {}

FileSender::~FileSender() = default;

std::optional<std::string> FileSender::ChooseFile(platform::UserDialogs& dialogs) {
  return dialogs.OpenFileName("", "All files (*.*)|*.*", "", {});
}

bool FileSender::Open(const std::string& path) {
  if (!file_.Open(path)) {
    dialogs_.ShowMessage(kSendFileReadErrorText, kSendFileErrorCaption,
                         platform::MessageIcon::kError);
    return false;
  }
  running_ = true;
  finished_called_ = false;
  return true;
}

void FileSender::Shown() {
  caption_ = kSendFileInitialCaption;
  last_percent_ = 0;
  rate_label_ = kTransferRateInitial;
  amount_label_ = kAmountInitial;
  remaining_label_ = kTimeRemainingUnknown;
  total_label_ = kTimeTotalUnknown;
  size_ = file_.SizeByName().value_or(0);
  if (size_ < 1) {
    dialogs_.ShowMessage(kSendFileReadErrorText, kSendFileErrorCaption,
                         platform::MessageIcon::kError);
  }
  remaining_ = size_;
  credit_ = 0;
  pending_ = 0;
  queued_ = 0;
  start_seconds_ = Seconds();
  timer_->Start(kTransferRateInterval, true);
  Changed();
  Step(kSendStartCredit);
}

void FileSender::OnTxDone() {
  if (running_) Step(1);
}

void FileSender::Step(uint32_t credits) {
  credit_ += credits;
  while (credit_ > 0 && (remaining_ > 0 || pending_ > 0) && running_) {
    if (pending_ == 0) {
      const std::size_t want =
          static_cast<std::size_t>(std::min<uint64_t>(remaining_, kSendChunkSize));
      if (file_.Read(std::span<uint8_t>(chunk_.data(), want)) < want) {
        // The file shrank or could not be read: that is a failed transfer, not a finished one.
        running_ = false;
        remaining_ = 0;
        dialogs_.ShowMessage(kSendFileReadErrorText, kSendFileErrorCaption,
                             platform::MessageIcon::kError);
        return Finish(SendResult::kFailed);
      }
      remaining_ -= want;
      pending_ = want;
    }
    // A chunk the queue refused stays pending and goes out with the next credit.
    if (!SendChunk()) break;
  }
  if (!running_ || remaining_ > 0 || pending_ > 0) return;
  running_ = false;
  const uint64_t now = Seconds();
  dialogs_.ShowMessage(OverallRateText(OverallRateKBytes(size_, now - start_seconds_)),
                       kPlainMessageCaption, platform::MessageIcon::kNone);
  Finish(SendResult::kDone);
}

bool FileSender::SendChunk() {
  if (!send_(std::span<const uint8_t>(chunk_.data(), pending_))) return false;
  --credit_;
  queued_ += pending_;
  pending_ = 0;
  const uint32_t percent = TransferPercent(BytesDone(), size_);
  if (percent != last_percent_) {
    last_percent_ = percent;
    caption_ = SendingCaption(percent);
  }
  Changed();
  return true;
}

void FileSender::OnRateTimer() {
  if (!running_) timer_->Stop();  // after this last update
  rate_label_ = TransferRateText(queued_);
  queued_ = 0;
  amount_label_ = AmountText(BytesDone(), size_);
  const uint64_t now = Seconds();
  if (now == start_seconds_ || remaining_ == size_) {
    remaining_label_ = kTimeRemainingUnknown;
  } else {
    const double elapsed = static_cast<double>(now - start_seconds_);
    const double total =
        elapsed * static_cast<double>(size_) / static_cast<double>(size_ - remaining_);
    total_label_ = TimeTotalText(total);
    remaining_label_ = TimeRemainingText(total - elapsed);
  }
  Changed();
}

void FileSender::Cancel() {
  if (!running_) return;
  running_ = false;
  Finish(SendResult::kCancelled);
}

void FileSender::Closed() {
  running_ = false;
  timer_->Stop();
  file_.Close();
}

void FileSender::Finish(SendResult result) {
  if (finished_called_) return;
  finished_called_ = true;
  Changed();
  if (finished_) finished_(result);
}

uint64_t FileSender::Seconds() const {
  const auto millis = clock_.Now().count();
  return millis > 0 ? static_cast<uint64_t>(millis) / 1000 : 0;
}

void FileSender::Changed() {
  if (changed_) changed_();
}

}  // namespace tarvo::vezazodir
