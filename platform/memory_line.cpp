#include "platform/memory_line.h"

#include <algorithm>
#include <cerrno>

namespace tarvo::platform {

namespace {

constexpr int16_t kBreakMark = -1;

TransferResult Failed(int error, const std::string& name, const char* reason) {
  return {0, SerialStatus{error, name + ": " + reason}};
}

}  // namespace

MemoryLine::End& MemoryLine::End::Peer() {
  return this == &line_.host_ ? line_.module_ : line_.host_;
}

SerialStatus MemoryLine::End::Configure(const LineSettings& settings) {
  if (!open_) return {EBADF, name_ + ": the port is closed"};
  settings_ = settings;
  dtr_ = settings.dtr;
  rts_ = settings.rts;
  return SerialStatus::Ok();
}

void MemoryLine::End::Close() {
  open_ = false;
  break_on_ = false;
}

TransferResult MemoryLine::End::Read(uint8_t* buffer, std::size_t count, const ReadTimeouts&) {
  if (!open_) return Failed(ECANCELED, name_, "the port is closed");
  // Breaks at the front were reached by this read: count them, as a device counts a received break.
  while (!inbound_.empty() && inbound_.front() == kBreakMark) {
    inbound_.pop_front();
    ++counters_.breaks;
  }
  std::size_t done = 0;
  while (done < count && !inbound_.empty() && inbound_.front() != kBreakMark) {
    buffer[done++] = static_cast<uint8_t>(inbound_.front());
    inbound_.pop_front();
  }
  if (done == 0 && inbound_.empty() && !Peer().open_) {
    return Failed(EIO, name_, "the other end went away");
  }
  return {done, SerialStatus::Ok()};
}

TransferResult MemoryLine::End::Write(const uint8_t* bytes, std::size_t count, uint32_t) {
  if (!open_) return Failed(ECANCELED, name_, "the port is closed");
  if (write_error_ != 0) return Failed(write_error_, name_, "write failed");
  std::size_t take = count;
  if (write_budget_) {
    take = std::min(take, *write_budget_);
    *write_budget_ -= take;
  }
  writes_.emplace_back(bytes, bytes + take);
  if (!Peer().open_) return {take, SerialStatus::Ok()};  // a cable with nobody at the far end
  Peer().Arrive({bytes, take});
  return {take, SerialStatus::Ok()};
}

void MemoryLine::End::Arrive(std::span<const uint8_t> bytes) {
  inbound_.insert(inbound_.end(), bytes.begin(), bytes.end());
  if (on_arrival_) on_arrival_();
}

void MemoryLine::End::ArriveBreak() {
  inbound_.push_back(kBreakMark);
  if (on_arrival_) on_arrival_();
}

Support MemoryLine::End::SetDtr(bool on) {
  dtr_ = on;
  return Support::kDone;
}

Support MemoryLine::End::SetRts(bool on) {
  rts_ = on;
  return Support::kDone;
}

Support MemoryLine::End::SetBreak(bool on) {
  if (!open_) return Support::kNotSupported;
  const bool starts = on && !break_on_;
  break_on_ = on;
  if (starts && Peer().open_) Peer().ArriveBreak();
  return Support::kDone;
}

std::optional<std::size_t> MemoryLine::End::BytesWaiting() {
  if (!open_) return std::nullopt;
  while (!inbound_.empty() && inbound_.front() == kBreakMark) {
    inbound_.pop_front();
    ++counters_.breaks;
  }
  const auto next_break = std::find(inbound_.begin(), inbound_.end(), kBreakMark);
  return static_cast<std::size_t>(next_break - inbound_.begin());
}

void MemoryLine::End::Purge(bool input, bool) {
  // Output is never held back here, so there is nothing to drop on that side.
  if (input) inbound_.clear();
}

std::optional<LineCounters> MemoryLine::End::Counters() {
  if (!open_) return std::nullopt;
  return counters_;
}

}  // namespace tarvo::platform
