#include "vezazodir/tools/patch_download.h"

#include "proto/opcodes.h"
#include "proto/payload_reader.h"
#include "proto/status_codes.h"

namespace tarvo::vezazodir {

namespace status = proto::status;

std::string_view PatchStatusText(uint8_t status) {
  switch (status) {
    case status::kSuccess: return kPatchDownloadedText;
    case status::kPatchSplitMetaData:
      return "The patch down load failed.\nNot enough info to continue download \n(a \"global\" or "
             "\"segment\" meta data group appears to be split).";
    case status::kPatchNoResources:
      return "The patch down load failed.\nNot enough resources to continue download.";
    case status::kPatchTooBig: return "The patch down load failed.\nPatch too big.";
    case status::kPatchFormatRevision:
      return "The patch down load failed.\nUnsupported Patch format revision.";
    case status::kPatchNotApplicable:
      return "The patch down load failed.\nPatch not applicable to firmware in device.";
    case status::kPatchCrc: return "The patch down load failed.\nPatch CRC check failed.";
    case status::kPatchNvsValidation:
      return "The patch down load failed.\nPatch NVS validation failed.";
    case status::kPatchAddressRange:
      return "The patch down load failed.\nRAMAddr or VarAddr out of RAM area.";
    default: return kPatchFailedText;
  }
}

PatchDownload::PatchDownload(SendPacketFunction send, platform::TimerFactory& timers,
                             platform::UserDialogs& dialogs)
    : send_(std::move(send)),
      dialogs_(dialogs),
      timer_(timers.CreateTimer([this] { OnTimeout(); })) {}

PatchDownload::~PatchDownload() = default;

std::optional<std::string> PatchDownload::ChooseFile(platform::UserDialogs& dialogs) {
  return dialogs.OpenFileName(kPatchOpenTitle, kPatchOpenFilter, kPatchDefaultExtension, {});
}

bool PatchDownload::Show(const std::string& path) {
  auto contents = ReadPatchFile(path);
  if (!contents) {
    Close();
    file_.clear();
    listing_ = {};
    if (lines_changed_) lines_changed_();
    End(PatchState::kFailed, UnableToOpenPatchText(path));
    return false;
  }
  return ShowContents(std::move(*contents), path);
}

bool PatchDownload::ShowContents(std::vector<uint8_t> contents, const std::string& path) {
  Close();
  file_ = std::move(contents);
  listing_ = ListPatchFile(file_, path);
  if (lines_changed_) lines_changed_();
  switch (listing_.check) {
    case PatchCheck::kOk: state_ = PatchState::kListed; return true;
    case PatchCheck::kCrcError: End(PatchState::kFailed, PatchCrcErrorText(path)); return false;
    case PatchCheck::kTruncated: End(PatchState::kFailed, TruncatedPatchText(path)); return false;
  }
  return false;
}

void PatchDownload::Go() {
  if (state_ != PatchState::kListed) return;
  cutter_.emplace(file_, listing_.info);
  state_ = PatchState::kDownloading;
  if (!SendNext()) End(PatchState::kFailed, kPatchStartFailedText);
}

void PatchDownload::OnConfirm(std::span<const uint8_t> payload) {
  if (const auto status = proto::ByteAt(payload, 0)) OnConfirm(*status);
}

void PatchDownload::OnConfirm(uint8_t status) {
  if (!timer_->IsActive()) return;  // nobody waits for this confirm
  timer_->Stop();
  if (status != status::kPatchNext) {
    End(status == status::kSuccess ? PatchState::kDownloaded : PatchState::kFailed,
        PatchStatusText(status));
    return;
  }
  // Nothing left to send (the module asks for more after the CheckSum) counts as a failed send.
  if (!SendNext()) End(PatchState::kFailed, kPatchFailedText);
}

bool PatchDownload::SendNext() {
  const std::size_t count = cutter_->Next(payload_);
  if (count == 0) return false;
  const std::size_t size = proto::BuildFrame(
      static_cast<uint8_t>(proto::PacketType::kRequest), +proto::Opcode::WRITE_ROM_PATCH,
      std::span<const uint8_t>(payload_.data(), count), frame_);
  if (!send_(std::span<const uint8_t>(frame_.data(), size))) return false;
  timer_->Start(kPatchTimeout, false);
  return true;
}

void PatchDownload::OnTimeout() {
  timer_->Stop();
  if (state_ != PatchState::kDownloading) return;
  End(PatchState::kFailed, kPatchTimeoutText);
}

void PatchDownload::End(PatchState state, std::string_view message) {
  timer_->Stop();
  state_ = state;
  dialogs_.ShowMessage(message, kPlainMessageCaption, platform::MessageIcon::kNone);
  if (close_window_) close_window_();
}

void PatchDownload::Close() {
  timer_->Stop();
  cutter_.reset();
  if (state_ == PatchState::kListed || state_ == PatchState::kDownloading) {
    state_ = PatchState::kClosed;
  }
}

}  // namespace tarvo::vezazodir
