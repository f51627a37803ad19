#include "vezazodir/transport/uart_port.h"

#include "platform/com_ports.h"
#include "platform/serial_line_factory.h"

namespace tarvo::vezazodir {

namespace {
constexpr platform::Millis kReopenPause{200};
constexpr uint32_t kReadInterval = 100;
constexpr uint32_t kReadSlack = 500;
}  // namespace

UartPort::UartPort(NotificationPoster poster, platform::Clock& clock)
    : poster_(std::move(poster)), clock_(clock) {}

UartPort::~UartPort() {
  UartClose();
}

bool UartPort::UartOpen(uint8_t port_number, uint32_t speed, const LineOptions& line_options) {
  platform::SerialStatus status;
  const auto path = platform::ComPortDevice(port_number, &status);
  if (!path) {
    if (UartIsOpen()) UartClose();
    last_error_ = status.message;
    return false;
  }
  return UartOpenDevice(*path, speed, line_options);
}

bool UartPort::UartOpenDevice(const std::string& path, uint32_t speed,
                              const LineOptions& line_options) {
  if (UartIsOpen()) {
    UartClose();
    clock_.Sleep(kReopenPause);
  }
  if (speed == 0) {
    last_error_ = path + ": a speed of 0 bit/s is not possible";
    return false;
  }
  platform::SerialStatus status;
  std::unique_ptr<platform::SerialLine> line = platform::OpenSerialLine(path, &status);
  if (!line) {
    last_error_ = status.message;
    return false;
  }
  status = line->Configure(LineSettingsFor(speed, line_options));
  if (!status && status.error != ERANGE) {  // a speed close to the asked one still works
    last_error_ = status.message;
    line->Close();
    return false;
  }
  line_ = std::move(line);
  last_error_.clear();
  lost_.store(false, std::memory_order_release);
  rts_by_program_ = line_options.rts_mode == RtsMode::kHighLevelDriver;
  millis_per_byte_ = MillisPerByte(speed);
  receive_room_.Reset();
  transmit_ready_.Reset();
  open_.store(true, std::memory_order_release);
  reader_ = std::thread([this] { ReaderThread(); });
  writer_ = std::thread([this] { WriterThread(); });
  receive_room_.Signal();
  return true;
}

void UartPort::UartClose() {
  if (!open_.exchange(false, std::memory_order_acq_rel)) return;
  line_->Close();  // ends a read or write in progress at once
  receive_room_.Signal();
  if (reader_.joinable()) reader_.join();
  transmit_ready_.Signal();
  if (writer_.joinable()) writer_.join();
}

std::string UartPort::LostReason() const {
  std::lock_guard lock(lost_mutex_);
  return lost_reason_;
}

void UartPort::StopLost(const platform::SerialStatus& status) {
  {
    std::lock_guard lock(lost_mutex_);
    if (lost_.load(std::memory_order_acquire)) return;  // the other thread found it first
    lost_reason_ = status.message;
    lost_.store(true, std::memory_order_release);
  }
  line_->Close();
  receive_room_.Signal();
  transmit_ready_.Signal();
}

void UartPort::UartSetBreak(bool on) {
  if (UartIsOpen()) line_->SetBreak(on);
}

void UartPort::UartSetRts(bool on) {
  if (UartIsOpen()) line_->SetRts(on);
}

void UartPort::CommitTransmit() {
  if (transmit_.Commit()) transmit_ready_.Signal();
}

bool UartPort::TakeReceived(QueueItem& item) {
  bool freed = false;
  const bool got = receive_.Take(item, freed);
  if (freed) receive_room_.Signal();
  return got;
}

void UartPort::FramerSink::DeliverItem(proto::ItemKind kind, std::span<const uint8_t> bytes) {
  port_.receive_.Deliver(kind, bytes);
  if (!port_.rx_posted_.exchange(true, std::memory_order_acq_rel)) {
    port_.poster_(Notification::kRxData);
  }
}

void UartPort::ReaderThread() {
  proto::ReadRequest request = framer_.Next(0);
  while (Running()) {
    if (request.stop()) {
      if (rts_by_program_) line_->SetRts(false);
      receive_room_.Wait();
      if (!Running()) break;
      if (rts_by_program_) line_->SetRts(true);
      request = framer_.Next(0);
      continue;
    }
    const uint64_t total = uint64_t{millis_per_byte_} * request.count + kReadSlack;
    const platform::ReadTimeouts timeouts{kReadInterval, total >= platform::kNoDeadline
                                                             ? platform::kNoDeadline
                                                             : static_cast<uint32_t>(total)};
    const auto result = line_->Read(request.where, request.count, timeouts);
    if (result.lost) {
      framer_.Next(result.bytes);  // what arrived before the loss still counts
      StopLost(result.status);
      break;
    }
    if (result.bytes == 0 && !Running()) break;
    request = framer_.Next(result.bytes);
  }
  framer_.Finish();
  // Only the reader tells of a loss, and only after Finish, so the items it delivered are drained
  // before the port closes. A port the main thread closed meanwhile needs no word.
  if (Lost() && UartIsOpen()) poster_(Notification::kPortLost);
}

void UartPort::WriterThread() {
  bool last_write_complete = false;
  while (Running()) {
    std::span<const uint8_t> packet;
    const bool got = transmit_.Take(packet);
    if (last_write_complete) poster_(Notification::kTxDone);
    last_write_complete = false;
    if (!got) {
      transmit_ready_.Wait();
      continue;
    }
    if (packet.empty()) {  // nothing reaches the line, and no TxDone follows
      written_.fetch_add(1, std::memory_order_acq_rel);
      continue;
    }
    const auto result = line_->Write(packet.data(), packet.size(), platform::kNoDeadline);
    last_write_complete = result.status.ok() && result.bytes == packet.size();
    if (last_write_complete) written_.fetch_add(1, std::memory_order_acq_rel);
    if (result.lost) StopLost(result.status);
  }
  // Free the slot of the last write, but leave packets still queued for the next open.
  transmit_.Release();
}

}  // namespace tarvo::vezazodir
