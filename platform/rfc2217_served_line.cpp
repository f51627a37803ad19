#include "platform/rfc2217_served_line.h"

#include <algorithm>
#include <cerrno>
#include <chrono>

namespace tarvo::platform {
namespace {

using Steady = std::chrono::steady_clock;

Steady::time_point After(Steady::time_point from, uint32_t ms) {
  return ms == kNoDeadline ? Steady::time_point::max() : from + std::chrono::milliseconds(ms);
}

}  // namespace

Rfc2217ServedLine::Rfc2217ServedLine() : server_(*this) {}

Rfc2217ServedLine::~Rfc2217ServedLine() {
  Close();
}

SerialStatus Rfc2217ServedLine::Start(uint16_t port, const std::string& address) {
  Close();
  {
    std::lock_guard guard(mutex_);
    open_ = true;
  }
  SerialStatus status = server_.Start(port, address);
  if (!status) {
    std::lock_guard guard(mutex_);
    open_ = false;
    return status;
  }
  url_ = server_.Url();
  return status;
}

bool Rfc2217ServedLine::IsOpen() const {
  std::lock_guard guard(mutex_);
  return open_;
}

SerialStatus Rfc2217ServedLine::Configure(const LineSettings&) {
  if (!IsOpen()) return {EBADF, url_ + ": the port is closed"};
  return SerialStatus::Ok();
}

void Rfc2217ServedLine::Close() {
  {
    std::lock_guard guard(mutex_);
    open_ = false;
    changed_.notify_all();  // a server thread waiting for room in the input goes on
  }
  server_.Stop();
}

std::size_t Rfc2217ServedLine::BytesBeforeBreak() const {
  const std::size_t queued = input_.size() - input_head_;
  if (break_at_.empty()) return queued;
  return static_cast<std::size_t>(std::min<uint64_t>(queued, break_at_.front() - read_total_));
}

TransferResult Rfc2217ServedLine::Read(uint8_t* buffer, std::size_t count,
                                       const ReadTimeouts& timeouts) {
  const Steady::time_point start = Steady::now();
  const Steady::time_point total_end = After(start, timeouts.total_ms);
  std::unique_lock lock(mutex_);
  std::size_t done = 0;
  Steady::time_point last_byte;
  for (;;) {
    if (!open_) return {done, SerialStatus{ECANCELED, url_ + ": the port is closed"}};
    if (done == 0 && !break_at_.empty() && break_at_.front() == read_total_) {
      break_at_.pop_front();
      ++counters_.breaks;
      return {0, SerialStatus::Ok()};
    }
    const std::size_t take = std::min(count - done, BytesBeforeBreak());
    if (take > 0) {
      std::copy_n(input_.begin() + static_cast<std::ptrdiff_t>(input_head_), take, buffer + done);
      input_head_ += take;
      read_total_ += take;
      done += take;
      last_byte = Steady::now();
      if (input_head_ == input_.size()) {
        input_.clear();
        input_head_ = 0;
      }
      changed_.notify_all();  // room for the server thread
    }
    const bool at_break = !break_at_.empty() && break_at_.front() == read_total_;
    if (done == count || (done > 0 && at_break)) break;
    Steady::time_point end = total_end;
    if (done > 0) end = std::min(end, After(last_byte, timeouts.interval_ms));
    if (Steady::now() >= end) break;
    // Woken only when the read can finish: bytes come in small runs, and a wake-up for each
    // would cost more than the copying.
    wake_at_ = done == 0 ? 1 : count - done;
    if (end == Steady::time_point::max()) {
      changed_.wait(lock);
    } else {
      changed_.wait_until(lock, end);
    }
    wake_at_ = 0;
  }
  return {done, SerialStatus::Ok()};
}

TransferResult Rfc2217ServedLine::Write(const uint8_t* bytes, std::size_t count, uint32_t) {
  if (!IsOpen()) return {0, SerialStatus{ECANCELED, url_ + ": the port is closed"}};
  if (!server_.HasClient() || !SendHeld()) {
    std::lock_guard guard(held_mutex_);
    const std::size_t take = std::min(count, kHeldOutput - held_.size());
    held_.insert(held_.end(), bytes, bytes + take);
    return {take, SerialStatus::Ok()};
  }
  // A client that leaves in the middle takes the rest with it, as a pulled cable would.
  server_.Send(std::span(bytes, count));
  return {count, SerialStatus::Ok()};
}

bool Rfc2217ServedLine::SendHeld() {
  std::lock_guard guard(held_mutex_);
  if (held_.empty()) return true;
  if (!server_.Send(held_)) return false;
  held_.clear();
  return true;
}

Support Rfc2217ServedLine::SetDtr(bool) {
  return Support::kNotSupported;
}

Support Rfc2217ServedLine::SetRts(bool) {
  return Support::kNotSupported;
}

Support Rfc2217ServedLine::SetBreak(bool on) {
  if (!IsOpen()) return Support::kNotSupported;
  // The option reports a break as one event, so its end needs no message of its own.
  if (on && server_.HasClient() && SendHeld()) server_.SendBreak();
  return Support::kDone;
}

std::optional<std::size_t> Rfc2217ServedLine::BytesWaiting() {
  std::lock_guard guard(mutex_);
  if (!open_) return std::nullopt;
  return BytesBeforeBreak();
}

void Rfc2217ServedLine::DropInput() {
  // A break is an event, not a byte: a driver counts it whether or not its bytes are flushed.
  for (uint64_t& at : break_at_) at = input_total_;
  read_total_ = input_total_;
  input_.clear();
  input_head_ = 0;
  changed_.notify_all();
}

void Rfc2217ServedLine::Purge(bool input, bool output) {
  if (input) {
    std::lock_guard guard(mutex_);
    DropInput();
  }
  if (output) {
    std::lock_guard guard(held_mutex_);
    held_.clear();
  }
}

std::optional<LineCounters> Rfc2217ServedLine::Counters() {
  std::lock_guard guard(mutex_);
  if (!open_) return std::nullopt;
  return counters_;
}

void Rfc2217ServedLine::OnClientData(std::span<const uint8_t> bytes) {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [&] { return !open_ || input_.size() - input_head_ < kMaxInput; });
  if (!open_) return;
  if (input_head_ > 0 && input_head_ >= input_.size() / 2) {
    input_.erase(input_.begin(), input_.begin() + static_cast<std::ptrdiff_t>(input_head_));
    input_head_ = 0;
  }
  input_.insert(input_.end(), bytes.begin(), bytes.end());
  input_total_ += bytes.size();
  if (wake_at_ != 0 && BytesBeforeBreak() >= wake_at_) changed_.notify_all();
}

void Rfc2217ServedLine::OnBreak(bool on) {
  if (!on) return;
  std::lock_guard guard(mutex_);
  break_at_.push_back(input_total_);
  changed_.notify_all();
}

void Rfc2217ServedLine::OnPurge(bool receive, bool) {
  // What the client sent counts as on the line already, as a host's output purge on a pty finds
  // nothing left to drop; dropping it here would lose a request the reader simply had not reached.
  if (receive) Purge(false, true);
}

}  // namespace tarvo::platform
