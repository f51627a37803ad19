#include "platform/rfc2217_line.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include <fmt/format.h>

#include "platform/com_port_option.h"
#include "platform/network_port_name.h"
#include "platform/ready_flag.h"
#include "platform/serial_errors.h"
#include "platform/telnet_encoding.h"
#include "platform/telnet_negotiation.h"
#include "platform/telnet_parser.h"

namespace tarvo::platform {
namespace {

using namespace telnet;

// The receiver stops reading the socket while this much is waiting to be read, so a reader that
// falls behind holds the server back through TCP instead of growing memory.
constexpr std::size_t kMaxInbound = 1u << 20;
// Bytes of a Write escaped and sent in one go.
constexpr std::size_t kWriteChunk = 1u << 16;
constexpr uint8_t kReportedLineBits = comport::kLineBreak | comport::kLineFramingError |
                                      comport::kLineParityError | comport::kLineOverrun;
constexpr char kSignature[] = "tarvo";

// condition_variable::wait_until with the far end of time is not safe everywhere; wait plainly.
template <typename Predicate>
bool WaitUntil(std::condition_variable& changed, std::unique_lock<std::mutex>& lock,
               SteadyTime deadline, Predicate done) {
  if (deadline == kNoSteadyDeadline) {
    changed.wait(lock, done);
    return true;
  }
  return changed.wait_until(lock, deadline, done);
}

}  // namespace

struct Rfc2217Line::Impl final : TelnetSink {
  std::string name;
  Rfc2217Options options;

  mutable std::mutex mutex;
  std::condition_variable changed;  // data, breaks, replies, space, loss, close
  int fd = -1;
  int wake_fd = -1;
  ReadyFlag ready;  // raised while a read or query has something to find (ReadinessHandle)
  bool closing = false;
  int users = 0;  // sends in progress on `fd`; Close waits for them to leave
  bool lost = false;
  SerialStatus lost_status;
  std::thread receiver;

  // Guarded by `mutex`; fed by the receiver.
  TelnetParser parser;
  TelnetNegotiation negotiation{{kBinary, kComPortOption}, {kBinary, kSuppressGoAhead}};
  std::vector<uint8_t> control_out;  // answers the receiver owes the server
  std::vector<uint8_t> inbound;
  std::size_t head = 0;   // first unread byte of `inbound`
  uint64_t received = 0;  // bytes ever received; a break sits at such a position
  uint64_t consumed = 0;  // bytes ever read or purged
  std::deque<uint64_t> breaks;
  LineCounters counters;
  uint32_t actual_speed = 0;
  uint64_t speed_answers = 0;
  uint64_t purge_answers = 0;
  uint64_t purge_position = 0;  // `received` when the last purge answer came
  std::optional<uint8_t> modem_state;
  bool suspended = false;  // the server asked us to hold our data

  // Guarded by `send_mutex`: bytes that must go out before anything else (the second half of a
  // doubled 0xFF, control commands that did not fit in time).
  std::mutex send_mutex;
  std::vector<uint8_t> pending;

  bool OpenLocked() const { return fd >= 0 && !closing; }
  std::size_t Buffered() const { return inbound.size() - head; }

  void MarkLostLocked(const std::string& reason) {
    if (!lost && !closing) {
      lost = true;
      lost_status = {EIO, fmt::format("{}: connection lost ({})", name, reason)};
    }
    UpdateReady();
    changed.notify_all();
  }

  void CountReachedBreaks() {
    while (!breaks.empty() && breaks.front() <= consumed) {
      breaks.pop_front();
      ++counters.breaks;
    }
    UpdateReady();
  }

  // Bytes, a break not yet counted, or the loss the next query reports.
  void UpdateReady() { ready.Set(lost || !breaks.empty() || AvailableBeforeBreak() > 0); }

  std::size_t AvailableBeforeBreak() const {
    const uint64_t limit = breaks.empty() ? received : breaks.front();
    return static_cast<std::size_t>(limit - consumed);
  }

  void Consume(std::size_t n) {
    head += n;
    consumed += n;
    if (head == inbound.size()) {
      inbound.clear();
      head = 0;
    } else if (head >= kMaxInbound / 4 && head * 2 >= inbound.size()) {
      inbound.erase(inbound.begin(), inbound.begin() + static_cast<std::ptrdiff_t>(head));
      head = 0;
    }
    UpdateReady();
    changed.notify_all();
  }

  // --- TelnetSink, called by the receiver with `mutex` held ---
  void OnData(std::span<const uint8_t> bytes) override {
    inbound.insert(inbound.end(), bytes.begin(), bytes.end());
    received += bytes.size();
  }

  void OnNegotiation(uint8_t verb, uint8_t option) override {
    negotiation.OnNegotiation(verb, option, control_out);
  }

  void OnSubnegotiation(uint8_t option, std::span<const uint8_t> payload) override {
    if (option != kComPortOption || payload.empty()) return;
    const std::span<const uint8_t> value = payload.subspan(1);
    switch (payload[0]) {
      case comport::kServerOffset + comport::kSetBaudRate:
        if (const std::optional<uint32_t> speed = comport::ReadBaudRate(value)) {
          actual_speed = *speed;
          ++speed_answers;
        }
        break;
      case comport::kServerOffset + comport::kNotifyLineState:
        if (!value.empty()) LineState(value[0]);
        break;
      case comport::kServerOffset + comport::kPurgeData:
        ++purge_answers;
        purge_position = received;
        break;
      case comport::kServerOffset + comport::kNotifyModemState:
        if (!value.empty()) modem_state = value[0];
        break;
      case comport::kServerOffset + comport::kFlowControlSuspend: suspended = true; break;
      case comport::kServerOffset + comport::kFlowControlResume: suspended = false; break;
      case comport::kServerOffset + comport::kSignature:
        // An empty signature asks for ours.
        if (value.empty()) {
          comport::AppendCommand(
              control_out, comport::kSignature,
              std::span(reinterpret_cast<const uint8_t*>(kSignature), sizeof kSignature - 1));
        }
        break;
      default: break;
    }
  }

  void LineState(uint8_t bits) {
    if ((bits & comport::kLineBreak) != 0) breaks.push_back(received);
    if ((bits & comport::kLineFramingError) != 0) ++counters.framing_errors;
    if ((bits & comport::kLineParityError) != 0) ++counters.parity_errors;
    if ((bits & comport::kLineOverrun) != 0) ++counters.overruns;
  }

  // --- sending; `send_mutex` held ---

  // Sends `bytes` until all went or the deadline passed; *sent says how many went.
  SerialStatus SendSome(std::span<const uint8_t> bytes, SteadyTime deadline, std::size_t* sent) {
    *sent = 0;
    while (*sent < bytes.size()) {
      const ssize_t n =
          ::send(fd, bytes.data() + *sent, bytes.size() - *sent, MSG_NOSIGNAL | MSG_DONTWAIT);
      if (n > 0) {
        *sent += static_cast<std::size_t>(n);
        continue;
      }
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && errno != EAGAIN) {
        const int error = errno;
        std::lock_guard guard(mutex);
        MarkLostLocked(std::strerror(error));
        return lost_status;
      }
      switch (WaitSocket(fd, POLLOUT, wake_fd, deadline)) {
        case SocketWait::kReady: break;
        case SocketWait::kTimeout: return SerialStatus::Ok();
        case SocketWait::kWoken: return SerialError(name, ECANCELED);
        case SocketWait::kHangup: {
          std::lock_guard guard(mutex);
          MarkLostLocked("the server closed the connection");
          return lost_status;
        }
      }
    }
    return SerialStatus::Ok();
  }

  // Sends what must go first: earlier leftovers, then the receiver's answers.
  SerialStatus FlushPending(SteadyTime deadline) {
    {
      std::lock_guard guard(mutex);
      pending.insert(pending.end(), control_out.begin(), control_out.end());
      control_out.clear();
    }
    if (pending.empty()) return SerialStatus::Ok();
    std::size_t sent = 0;
    SerialStatus status = SendSome(pending, deadline, &sent);
    pending.erase(pending.begin(), pending.begin() + static_cast<std::ptrdiff_t>(sent));
    return status;
  }

  // Marks a send in progress on `fd`, so Close waits for it before closing the socket.
  bool Enter(SerialStatus* refusal) {
    std::lock_guard guard(mutex);
    if (!OpenLocked()) {
      *refusal = SerialError(name, ECANCELED);
      return false;
    }
    if (lost) {
      *refusal = lost_status;
      return false;
    }
    ++users;
    return true;
  }
  void Leave() {
    std::lock_guard guard(mutex);
    // Only Close waits for the count; a reader waits on the same variable and would be woken
    // for nothing after every write.
    if (--users == 0 && closing) changed.notify_all();
  }

  // Sends a control command (or the opening negotiation); what does not fit in time stays queued
  // ahead of any later data.
  SerialStatus SendControl(const std::vector<uint8_t>& bytes) {
    SerialStatus status;
    if (!Enter(&status)) return status;
    {
      std::lock_guard send(send_mutex);
      {
        std::lock_guard guard(mutex);
        control_out.insert(control_out.end(), bytes.begin(), bytes.end());
      }
      status = FlushPending(DeadlineIn(options.reply_timeout_ms));
    }
    Leave();
    return status;
  }

  void Receive() {
    std::vector<uint8_t> buffer(1u << 16);
    for (;;) {
      {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return closing || Buffered() < kMaxInbound; });
        if (closing) return;
      }
      if (WaitSocket(fd, POLLIN, wake_fd, kNoSteadyDeadline) == SocketWait::kWoken) return;
      const ssize_t n = ::recv(fd, buffer.data(), buffer.size(), MSG_DONTWAIT);
      if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
      bool answer = false;
      {
        std::lock_guard guard(mutex);
        if (n <= 0) {
          MarkLostLocked(n == 0 ? "the server closed the connection" : std::strerror(errno));
          return;
        }
        parser.Feed(std::span(buffer.data(), static_cast<std::size_t>(n)), *this);
        UpdateReady();
        answer = !control_out.empty();
        changed.notify_all();
      }
      // Answers go out now unless a writer holds the socket; it sends them before its next bytes.
      if (answer && send_mutex.try_lock()) {
        FlushPending(SteadyTime{});
        send_mutex.unlock();
      }
    }
  }
};

Rfc2217Line::Rfc2217Line() : impl_(std::make_unique<Impl>()) {}

Rfc2217Line::~Rfc2217Line() {
  Close();
}

SerialStatus Rfc2217Line::Open(const std::string& name, const Rfc2217Options& options) {
  Close();
  Impl& d = *impl_;
  d.name = name;
  d.options = options;
  SerialStatus status;
  const std::optional<NetworkPortName> address = ParseNetworkPortName(name, &status);
  if (!address) return status;
  const SteadyTime deadline = DeadlineIn(options.connect_timeout_ms);
  const int fd = ConnectTcp(name, address->host, address->port, options.connect_timeout_ms, &status,
                            options.resolve);
  if (fd < 0) return status;
  const int wake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (wake < 0 || !d.ready.Open()) {
    status = SerialError(name, errno);
    if (wake >= 0) ::close(wake);
    ::close(fd);
    return status;
  }
  std::vector<uint8_t> hello;
  {
    std::lock_guard guard(d.mutex);
    d.fd = fd;
    d.wake_fd = wake;
    d.closing = false;
    d.lost = false;
    d.lost_status = {};
    d.parser = TelnetParser();
    d.negotiation = TelnetNegotiation({kBinary, kComPortOption}, {kBinary, kSuppressGoAhead});
    d.control_out.clear();
    d.inbound.clear();
    d.head = 0;
    d.received = d.consumed = 0;
    d.breaks.clear();
    d.counters = {};
    d.actual_speed = 0;
    d.speed_answers = 0;
    d.purge_answers = 0;
    d.modem_state.reset();
    d.suspended = false;
    d.negotiation.OfferLocal(kBinary, hello);
    d.negotiation.RequestRemote(kBinary, hello);
    d.negotiation.OfferLocal(kComPortOption, hello);
  }
  {
    std::lock_guard send(d.send_mutex);
    d.pending.clear();
  }
  d.receiver = std::thread([&d] { d.Receive(); });
  status = d.SendControl(hello);
  if (status) {
    std::unique_lock lock(d.mutex);
    WaitUntil(d.changed, lock, deadline, [&] {
      return d.lost || d.negotiation.LocalEnabled(kComPortOption) ||
             d.negotiation.LocalRefused(kComPortOption);
    });
    if (d.lost) {
      status = d.lost_status;
    } else if (!d.negotiation.LocalEnabled(kComPortOption)) {
      status = {
          EPROTONOSUPPORT,
          fmt::format("{}: the server does not offer the COM port option (RFC 2217){}; is it "
                      "a raw TCP port or a plain telnet server?",
                      name,
                      d.negotiation.LocalRefused(kComPortOption)
                          ? ""
                          : fmt::format(", no answer within {} ms", options.connect_timeout_ms))};
    }
  }
  if (status) {
    std::vector<uint8_t> mask;
    comport::AppendCommand(mask, comport::kSetLineStateMask, kReportedLineBits);
    // Until the server has the mask it keeps breaks to itself; a break right after Open would
    // be lost. Not every server answers the mask (ser2net does not), so a speed query follows
    // it: servers answer in order, so its answer means the mask was taken. Waiting for that
    // answer also keeps it from being taken for one of Configure's.
    comport::AppendBaudRate(mask, comport::kSetBaudRate, 0);
    status = d.SendControl(mask);
    std::unique_lock lock(d.mutex);
    WaitUntil(d.changed, lock, deadline, [&] { return d.lost || d.speed_answers > 0; });
    if (status && d.lost) status = d.lost_status;
  }
  if (!status) Close();
  return status;
}

bool Rfc2217Line::IsOpen() const {
  std::lock_guard guard(impl_->mutex);
  return impl_->OpenLocked() && !impl_->lost;
}

const std::string& Rfc2217Line::Path() const {
  return impl_->name;
}

SerialStatus Rfc2217Line::Configure(const LineSettings& settings) {
  Impl& d = *impl_;
  if (settings.speed == 0) return SerialError(d.name, EINVAL);
  uint64_t speed_before = 0;
  {
    std::lock_guard guard(d.mutex);
    speed_before = d.speed_answers;
  }
  std::vector<uint8_t> commands;
  comport::AppendSettings(commands, settings);
  // Servers need not answer every command (ser2net leaves some out on a line without modem
  // control), but all answer a speed query, in order: its answer means everything before it was
  // applied, and it carries the speed the line runs at now.
  comport::AppendBaudRate(commands, comport::kSetBaudRate, 0);
  if (SerialStatus status = d.SendControl(commands); !status) return status;
  std::unique_lock lock(d.mutex);
  WaitUntil(d.changed, lock, DeadlineIn(d.options.reply_timeout_ms),
            [&] { return !d.OpenLocked() || d.lost || d.speed_answers >= speed_before + 2; });
  if (!d.OpenLocked()) return SerialError(d.name, ECANCELED);
  if (d.lost) return d.lost_status;
  if (d.speed_answers > speed_before && !SpeedTaken(settings.speed, d.actual_speed)) {
    return SpeedNotTaken(d.name, settings.speed, d.actual_speed);
  }
  return SerialStatus::Ok();
}

void Rfc2217Line::Close() {
  Impl& d = *impl_;
  std::unique_lock lock(d.mutex);
  if (d.fd < 0) return;
  if (d.closing) {  // another thread is closing: leave when it is done
    d.changed.wait(lock, [&] { return d.fd < 0; });
    return;
  }
  d.closing = true;
  const uint64_t one = 1;
  [[maybe_unused]] const ssize_t ignored = ::write(d.wake_fd, &one, sizeof one);
  d.changed.notify_all();
  lock.unlock();
  if (d.receiver.joinable()) d.receiver.join();
  lock.lock();
  d.changed.wait(lock, [&] { return d.users == 0; });
  ::close(d.fd);
  ::close(d.wake_fd);
  d.ready.Close();
  d.fd = -1;
  d.wake_fd = -1;
  d.closing = false;
  d.changed.notify_all();
}

TransferResult Rfc2217Line::Read(uint8_t* buffer, std::size_t count, const ReadTimeouts& timeouts) {
  Impl& d = *impl_;
  std::unique_lock lock(d.mutex);
  if (!d.OpenLocked()) return {0, SerialError(d.name, ECANCELED)};
  const SteadyTime total_deadline = DeadlineIn(timeouts.total_ms);
  SteadyTime last_byte = std::chrono::steady_clock::now();
  std::size_t got = 0;
  while (got < count) {
    // Checked as "open", not as "closing": a Close that ran to its end while this read waited
    // for the lock leaves `closing` false again.
    if (!d.OpenLocked()) return {got, SerialError(d.name, ECANCELED)};
    // A read that has bytes ends at a break, whenever the break arrived: the caller sees the
    // bytes, then the break.
    if (got > 0 && !d.breaks.empty() && d.breaks.front() <= d.consumed) break;
    d.CountReachedBreaks();
    if (const std::size_t available = d.AvailableBeforeBreak(); available > 0) {
      const std::size_t n = std::min(available, count - got);
      std::memcpy(buffer + got, d.inbound.data() + d.head, n);
      d.Consume(n);
      got += n;
      last_byte = std::chrono::steady_clock::now();
      continue;
    }
    if (d.lost) {
      if (got > 0) break;
      return {0, d.lost_status};
    }
    SteadyTime deadline = total_deadline;
    if (got > 0 && timeouts.interval_ms != kNoDeadline) {
      deadline = std::min(deadline, last_byte + std::chrono::milliseconds(timeouts.interval_ms));
    }
    if (deadline == kNoSteadyDeadline) {
      d.changed.wait(lock);
    } else if (d.changed.wait_until(lock, deadline) == std::cv_status::timeout &&
               d.AvailableBeforeBreak() == 0 && !d.lost && d.OpenLocked()) {
      break;
    }
  }
  return {got, SerialStatus::Ok()};
}

TransferResult Rfc2217Line::Write(const uint8_t* bytes, std::size_t count, uint32_t total_ms) {
  Impl& d = *impl_;
  SerialStatus status;
  if (!d.Enter(&status)) return {0, status};
  const SteadyTime deadline = DeadlineIn(total_ms);
  std::size_t done = 0;
  std::vector<uint8_t> escaped;
  {
    std::lock_guard send(d.send_mutex);
    status = d.FlushPending(deadline);
    bool flushed = status && d.pending.empty();
    while (flushed && done < count) {
      {
        std::unique_lock lock(d.mutex);
        if (!WaitUntil(d.changed, lock, deadline,
                       [&] { return !d.suspended || !d.OpenLocked(); })) {
          break;
        }
        if (!d.OpenLocked()) {
          status = SerialError(d.name, ECANCELED);
          break;
        }
      }
      const std::span<const uint8_t> chunk(bytes + done, std::min(count - done, kWriteChunk));
      escaped.clear();
      AppendEscaped(escaped, chunk);
      std::size_t sent = 0;
      status = d.SendSome(escaped, deadline, &sent);
      if (sent == escaped.size()) {
        done += chunk.size();
        continue;
      }
      // Count the bytes whose escape went out whole. A 0xFF of which only the first half went
      // is counted as written and its second half queued first: sending it again would put a
      // third 0xFF on the line.
      std::size_t position = 0;
      for (const uint8_t byte : chunk) {
        const std::size_t size = byte == kIac ? 2 : 1;
        if (position + size <= sent) {
          ++done;
          position += size;
          continue;
        }
        if (position < sent) {
          ++done;
          d.pending.push_back(kIac);
        }
        break;
      }
      break;
    }
  }
  d.Leave();
  return {done, status};
}

Support Rfc2217Line::SetDtr(bool on) {
  std::vector<uint8_t> command;
  comport::AppendCommand(command, comport::kSetControl, on ? comport::kDtrOn : comport::kDtrOff);
  return impl_->SendControl(command) ? Support::kDone : Support::kNotSupported;
}

Support Rfc2217Line::SetRts(bool on) {
  std::vector<uint8_t> command;
  comport::AppendCommand(command, comport::kSetControl, on ? comport::kRtsOn : comport::kRtsOff);
  return impl_->SendControl(command) ? Support::kDone : Support::kNotSupported;
}

Support Rfc2217Line::SetBreak(bool on) {
  std::vector<uint8_t> command;
  comport::AppendCommand(command, comport::kSetControl,
                         on ? comport::kBreakOn : comport::kBreakOff);
  return impl_->SendControl(command) ? Support::kDone : Support::kNotSupported;
}

std::optional<std::size_t> Rfc2217Line::BytesWaiting() {
  Impl& d = *impl_;
  std::lock_guard guard(d.mutex);
  if (!d.OpenLocked()) return std::nullopt;
  d.CountReachedBreaks();
  const std::size_t available = d.AvailableBeforeBreak();
  if (available == 0 && d.lost) return std::nullopt;
  return available;
}

void Rfc2217Line::Purge(bool input, bool output) {
  Impl& d = *impl_;
  if (!input && !output) return;
  uint64_t answers_before = 0;
  {
    std::lock_guard guard(d.mutex);
    answers_before = d.purge_answers;
  }
  std::vector<uint8_t> command;
  comport::AppendCommand(command, comport::kPurgeData,
                         input && output ? comport::kPurgeBoth
                         : input         ? comport::kPurgeReceive
                                         : comport::kPurgeTransmit);
  if (!d.SendControl(command) || !input) return;
  // Bytes the server sent before it purged are still on their way; they end before its answer.
  // Drop up to there and keep what the line received after the purge.
  std::unique_lock lock(d.mutex);
  const bool answered = WaitUntil(d.changed, lock, DeadlineIn(d.options.reply_timeout_ms), [&] {
    return !d.OpenLocked() || d.lost || d.purge_answers > answers_before;
  });
  if (!d.OpenLocked()) return;
  const uint64_t until =
      answered && d.purge_answers > answers_before ? d.purge_position : d.received;
  // Breaks among the dropped bytes go with them, as a driver's flush drops them.
  while (!d.breaks.empty() && d.breaks.front() <= until) d.breaks.pop_front();
  if (until > d.consumed) d.Consume(static_cast<std::size_t>(until - d.consumed));
  d.UpdateReady();
}

int Rfc2217Line::ReadinessHandle() const {
  std::lock_guard guard(impl_->mutex);
  return impl_->OpenLocked() ? impl_->ready.Handle() : -1;
}

std::optional<LineCounters> Rfc2217Line::Counters() {
  std::lock_guard guard(impl_->mutex);
  if (!impl_->OpenLocked()) return std::nullopt;
  return impl_->counters;
}

uint32_t Rfc2217Line::ActualSpeed() const {
  std::lock_guard guard(impl_->mutex);
  return impl_->actual_speed;
}

std::optional<uint8_t> Rfc2217Line::ModemState() const {
  std::lock_guard guard(impl_->mutex);
  return impl_->modem_state;
}

}  // namespace tarvo::platform
