#include "smart/module/file_transfer_steps.h"

#include <system_error>

#include <fmt/format.h>

#include "smart/module/data_senders.h"
#include "smart/module/panel_app.h"
#include "smart/module/spp_transfer.h"

namespace tarvo::smart {
namespace {

constexpr uint8_t kTransferPort = 1;

bool DelayPassed(const PanelApp& app, const SppTransfer& t) {
  return app.Now() - t.last_chunk >= t.delay;
}

// Transparent mode: as much of the chunk as the line takes now. Raw bytes keep their place behind
// the writer's pauses and queued requests, so nothing goes out while the writer is busy.
void WriteRawPart(PanelApp& app, SppTransfer& t) {
  if (t.raw_pending == 0 || app.writer.Busy()) return;
  const std::size_t size = app.transfer_chunk.size();
  const std::size_t offset = size - t.raw_pending;
  if (!app.TransparentMode) {
    // The module left transparent mode under the chunk: the rest would reach it as garbage.
    t.raw_pending = 0;
    app.AddStatus(fmt::format(fmt::runtime(kRawNotSent), offset, size));
    return;
  }
  const std::size_t took =
      app.ModulePort.WriteWithoutWaiting(app.transfer_chunk.data() + offset, t.raw_pending);
  t.raw_pending -= took;
  t.done += took;
  if (took > 0) {
    t.raw_progress = app.Now();
  } else if (app.Now() - t.raw_progress >= kRawWriteStall) {
    t.raw_pending = 0;
    app.AddStatus(fmt::format(fmt::runtime(kRawNotSent), offset, size));
  }
}

void SendChunk(PanelApp& app, SppTransfer& t) {
  // Transparent mode has no confirms to wait for.
  t.awaiting_confirm = !app.TransparentMode;
  if (app.TransparentMode) {
    t.raw_pending = app.transfer_chunk.size();
    t.raw_progress = app.Now();
    WriteRawPart(app, t);
    return;
  }
  SendSppData(app, kTransferPort, app.transfer_chunk);
}

// A file that cannot be read any more ends the send as a cancel would, never as "Complete".
void ReadFailed(PanelApp& app, SppTransfer& t, int error) {
  t.failed = true;
  app.spp_state = kSppSendCancelled;
  app.dialogs().ShowMessage(fmt::format(fmt::runtime(kTransferReadFailed), t.file.path(),
                                        std::system_category().message(error)),
                            kSendWindowTitle, platform::MessageIcon::kError);
}

// The next chunk of the file, or state 11 at its end.
void SendNextChunk(PanelApp& app, SppTransfer& t) {
  app.transfer_chunk.resize(t.chunk_size);
  const int64_t got = t.file.Read(app.transfer_chunk);
  if (got < 0) {
    app.transfer_chunk.clear();
    return ReadFailed(app, t, static_cast<int>(-got));
  }
  app.transfer_chunk.resize(static_cast<std::size_t>(got));
  if (got == 0) {
    app.spp_state = kSppEndOfFile;
    return;
  }
  t.last_chunk = app.Now();
  // Raw bytes count as they reach the line; a framed chunk once written.
  if (!app.TransparentMode) t.done += static_cast<uint64_t>(got);
  SendChunk(app, t);
}

}  // namespace

void BeginFileSend(PanelApp& app) {
  SppTransfer* t = app.transfer;
  if (t == nullptr) return;
  t->start = app.Now();
  t->last_chunk = t->start;
  t->elapsed_ms = 0;
  const uint64_t length = t->file.length();
  const uint64_t sent = t->file.position();
  // The part of a raw chunk that "Stop" held back goes out first and counts as still to send.
  t->total = (length > sent ? length - sent : 0) + t->raw_pending;
  t->done = 0;
  t->retransmissions = 0;
  t->completed = false;
  app.spp_state = kSppSending;
  if (t->raw_pending > 0) {
    t->raw_progress = app.Now();
    WriteRawPart(app, *t);
    return;
  }
  SendNextChunk(app, *t);
}

void FileSendStep(PanelApp& app) {
  SppTransfer* t = app.transfer;
  if (t == nullptr || app.spp_state != kSppSending) return;
  t->awaiting_confirm = false;
  // A confirm without a status is not taken as success: the chunk goes again.
  if (app.ReceivedPacket.P(0).value_or(0xFF) != 0) {
    ++t->retransmissions;
    SendChunk(app, *t);
    return;
  }
  if (!DelayPassed(app, *t)) return;
  SendNextChunk(app, *t);
}

void FileReceiveStep(PanelApp& app, std::span<const uint8_t> data) {
  SppTransfer* t = app.transfer;
  if (t == nullptr || app.spp_state != kSppReceiving || t->failed) return;
  const platform::Millis now = app.Now();
  if (t->done == 0) t->start = now;
  t->elapsed_ms = (now - t->start).count();
  if (data.empty()) return;
  if (const int error = t->file.Write(data); error != 0) {
    t->failed = true;
    t->file.Close();
    app.spp_state = kSppIdle;
    app.dialogs().ShowMessage(fmt::format(fmt::runtime(kTransferWriteFailed), t->file.path(),
                                          std::system_category().message(error)),
                              kReceiveWindowTitle, platform::MessageIcon::kError);
    return;
  }
  t->done += data.size();
}

void AdvanceFileTransfer(PanelApp& app) {
  SppTransfer* t = app.transfer;
  // A cancelled send returns to idle even when its window (and the file with it) is gone.
  if (app.spp_state == kSppSendCancelled) {
    app.spp_state = kSppIdle;
    if (t != nullptr) t->file.Close();
    return;
  }
  if (t == nullptr) return;
  switch (app.spp_state) {
    case kSppSending: {
      t->elapsed_ms = (app.Now() - t->start).count();
      if (t->raw_pending > 0) {
        WriteRawPart(app, *t);
        break;
      }
      if ((t->awaiting_confirm && !app.TransparentMode) || !DelayPassed(app, *t)) break;
      SendNextChunk(app, *t);
      break;
    }
    case kSppEndOfFile:
      t->elapsed_ms = (app.Now() - t->start).count();
      t->completed = true;
      app.spp_state = kSppIdle;
      t->file.Close();
      break;
    default: break;
  }
}

}  // namespace tarvo::smart
