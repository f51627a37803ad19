#include "platform/serial_device.h"

#include <fcntl.h>
#include <linux/serial.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/ioctl.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <condition_variable>
#include <cstdlib>
#include <mutex>

#include "platform/port_holder.h"
#include "platform/serial_errors.h"
#include "platform/termios_settings.h"
#include "platform/uucp_lock.h"

namespace tarvo::platform {
namespace {

constexpr int64_t kNever = INT64_MAX;
constexpr int64_t kNanosPerMilli = 1'000'000;

// Calls `call` again while it fails with EINTR. Not for close(): Linux releases the descriptor even
// when close reports EINTR, and a second close could hit a descriptor another thread just opened.
template <typename Call>
auto RetryEintr(Call call) {
  for (;;) {
    auto result = call();
    if (!(result < 0 && errno == EINTR)) {
      return result;
    }
  }
}

int64_t NowNanos(SysCalls& sys) {
  timespec now{};
  sys.clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

int64_t DeadlineAfter(int64_t start, uint32_t ms) {
  return ms == kNoDeadline ? kNever : start + static_cast<int64_t>(ms) * kNanosPerMilli;
}

// poll() timeout that ends no earlier than `deadline`.
int PollTimeout(int64_t deadline, int64_t now) {
  if (deadline == kNever) {
    return -1;
  }
  if (deadline <= now) {
    return 0;
  }
  const int64_t ms = (deadline - now + kNanosPerMilli - 1) / kNanosPerMilli;
  return static_cast<int>(std::min<int64_t>(ms, INT_MAX));
}

enum class Wait { kReady, kTimeout, kClosed, kHangup, kError };

// Errors after which the device never works again. A tty that was hung up answers reads with 0 and
// writes with EIO; a pty whose master closed answers both with EIO; an unplugged USB adapter with
// EIO, ENXIO or ENODEV. Anything else may pass and is left to the caller.
bool LosesDevice(int error) {
  return error == EIO || error == ENXIO || error == ENODEV;
}

}  // namespace

struct SerialDevice::Impl {
  explicit Impl(SysCalls& calls) : sys(calls), lock(calls) {}

  SysCalls& sys;
  std::mutex mutex;
  std::condition_variable idle;  // signalled when `users` drops to 0 and when a Close ends
  int fd = -1;
  int wake_fd = -1;  // eventfd that Close signals to end every poll at once
  std::atomic<bool> closing{false};
  int users = 0;  // calls in progress on `fd`; Close waits for them to leave

  // Set by Open/Attach before the descriptor is published and read only while it is in use.
  std::string path;
  bool restore_settings = false;
  termios original{};
  uint32_t original_speed = 0;  // 0 when it could not be read
  bool exclusive = false;
  bool line_control = false;  // the device has modem lines (and so, break)
  UucpLock lock;
  std::atomic<uint32_t> actual_speed{0};

  SerialStatus Fail(int error) const { return SerialError(path, error); }
  SerialStatus FailWithErrno() const { return Fail(errno); }

  // Waits until `fd` is ready for `events`, Close is called, or `deadline` passes.
  Wait WaitFor(int descriptor, int wake, short events, int64_t deadline) {
    for (;;) {
      if (closing.load(std::memory_order_acquire)) {
        return Wait::kClosed;
      }
      const int64_t now = NowNanos(sys);
      pollfd fds[2] = {{descriptor, events, 0}, {wake, POLLIN, 0}};
      const int ready = sys.poll(fds, 2, PollTimeout(deadline, now));
      if (ready < 0) {
        if (errno == EINTR) {
          continue;
        }
        return Wait::kError;
      }
      if (fds[1].revents != 0) {
        return Wait::kClosed;
      }
      if ((fds[0].revents & events) != 0) {
        return Wait::kReady;
      }
      if ((fds[0].revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) {
        return Wait::kHangup;
      }
      if (ready == 0 && NowNanos(sys) >= deadline) {
        return Wait::kTimeout;
      }
    }
  }

  // Gives back everything Open took, as far as it got: the settings found, the exclusive mode,
  // the lock file, and the descriptor (with it the flock).
  void Release(int descriptor) {
    if (restore_settings) {
      sys.tcsetattr(descriptor, TCSANOW, &original);
      // glibc's termios cannot carry a speed set through BOTHER; put such a speed back by itself.
      uint32_t speed = 0;
      if (original_speed != 0 && sys.get_speed(descriptor, &speed) == 0 &&
          speed != original_speed) {
        sys.set_speed(descriptor, original_speed);
      }
    }
    // The exclusive mode lives in the tty, not in the descriptor: a pty kept open by its pair
    // would otherwise refuse every later open by a user without root.
    if (exclusive) {
      sys.ioctl(descriptor, TIOCNXCL, nullptr);
    }
    lock.Release();
    sys.close(descriptor);
  }

  // Publishes a descriptor made ready by Open or Attach.
  SerialStatus Publish(int descriptor) {
    const int wake = sys.eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (wake < 0) {
      const SerialStatus status = FailWithErrno();
      Release(descriptor);
      return status;
    }
    int modem_lines = 0;
    line_control = sys.ioctl(descriptor, TIOCMGET, &modem_lines) == 0;
    uint32_t speed = 0;
    actual_speed = sys.get_speed(descriptor, &speed) == 0 ? speed : 0;
    std::lock_guard guard(mutex);
    fd = descriptor;
    wake_fd = wake;
    closing = false;
    return SerialStatus::Ok();
  }
};

// Marks a call in progress on the descriptor, so Close waits for it to leave before closing.
class SerialDevice::Use {
 public:
  explicit Use(Impl& impl) : impl_(impl) {
    std::lock_guard guard(impl_.mutex);
    if (impl_.fd >= 0 && !impl_.closing) {
      ++impl_.users;
      fd_ = impl_.fd;
      wake_ = impl_.wake_fd;
    }
  }
  ~Use() {
    if (fd_ >= 0) {
      std::lock_guard guard(impl_.mutex);
      if (--impl_.users == 0) {
        impl_.idle.notify_all();
      }
    }
  }
  Use(const Use&) = delete;
  Use& operator=(const Use&) = delete;

  explicit operator bool() const { return fd_ >= 0; }
  int fd() const { return fd_; }
  int wake() const { return wake_; }

 private:
  Impl& impl_;
  int fd_ = -1;
  int wake_ = -1;
};

SerialDevice::SerialDevice(SysCalls& sys) : impl_(std::make_unique<Impl>(sys)) {}

SerialDevice::~SerialDevice() {
  Close();
}

SerialStatus SerialDevice::Open(const std::string& path) {
  Close();
  Impl& d = *impl_;
  SysCalls& sys = d.sys;
  d.path = path;
  d.restore_settings = false;
  d.exclusive = false;
  const int fd = RetryEintr(
      [&] { return sys.open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK, 0); });
  const int open_error = errno;
  std::string resolved = sys.realpath(path.c_str());
  if (resolved.empty()) {
    resolved = path;
  }
  if (fd < 0) {
    // EBUSY: another program set TIOCEXCL on the device.
    return SerialError(path, open_error, open_error == EBUSY ? DescribeHolder(sys, resolved) : "");
  }
  // flock keeps our own programs apart even when they run as root, where TIOCEXCL does not hold.
  if (RetryEintr([&] { return sys.flock(fd, LOCK_EX | LOCK_NB); }) != 0) {
    const int error = errno == EWOULDBLOCK ? EBUSY : errno;
    sys.close(fd);  // before looking for the holder, so the search does not find this descriptor
    return SerialError(path, error, error == EBUSY ? DescribeHolder(sys, resolved) : "");
  }
  pid_t holder = 0;
  if (d.lock.Acquire(resolved, &holder) == UucpLock::Result::kHeld) {
    d.Release(fd);
    return SerialError(path, EBUSY, DescribeProcess(sys, holder));
  }
  if (RetryEintr([&] { return sys.ioctl(fd, TIOCEXCL, nullptr); }) != 0) {
    const SerialStatus status = d.FailWithErrno();
    d.Release(fd);
    return status;
  }
  d.exclusive = true;
  termios settings{};
  if (RetryEintr([&] { return sys.tcgetattr(fd, &settings); }) != 0) {
    const SerialStatus status = d.FailWithErrno();
    d.Release(fd);
    return status;
  }
  d.original = settings;
  if (sys.get_speed(fd, &d.original_speed) != 0) {
    d.original_speed = 0;
  }
  ApplyRawMode(settings);
  if (RetryEintr([&] { return sys.tcsetattr(fd, TCSANOW, &settings); }) != 0) {
    const SerialStatus status = d.FailWithErrno();
    d.Release(fd);
    return status;
  }
  d.restore_settings = true;
  return d.Publish(fd);
}

SerialStatus SerialDevice::Attach(int fd, const std::string& name) {
  Close();
  Impl& d = *impl_;
  d.path = name;
  d.restore_settings = false;
  d.exclusive = false;
  const int flags = d.sys.fcntl(fd, F_GETFL, 0);
  if (flags < 0 || d.sys.fcntl(fd, F_SETFL, flags | O_NONBLOCK) < 0) {
    const SerialStatus status = d.FailWithErrno();
    d.Release(fd);
    return status;
  }
  return d.Publish(fd);
}

SerialStatus SerialDevice::Configure(const LineSettings& line) {
  Impl& d = *impl_;
  const Use use(d);
  if (!use) {
    return d.Fail(ECANCELED);
  }
  if (line.speed == 0) {
    return d.Fail(EINVAL);  // speed 0 means "hang up" to a tty
  }
  SysCalls& sys = d.sys;
  termios settings{};
  if (RetryEintr([&] { return sys.tcgetattr(use.fd(), &settings); }) != 0) {
    return d.FailWithErrno();
  }
  ApplyRawMode(settings);
  ApplyParity(settings, line.parity);
  ApplyStopBits(settings, line.stop_bits);
  ApplyHardwareFlow(settings, line.cts_output_flow, line.rts_handshake);
  ApplySoftwareFlow(settings, line.xon_xoff);
  if (RetryEintr([&] { return sys.tcsetattr(use.fd(), TCSANOW, &settings); }) != 0) {
    return d.FailWithErrno();
  }
  if (RetryEintr([&] { return sys.set_speed(use.fd(), line.speed); }) != 0) {
    return d.FailWithErrno();
  }
  uint32_t actual = line.speed;
  if (sys.get_speed(use.fd(), &actual) != 0) {
    actual = line.speed;
  }
  d.actual_speed = actual;
  SetDtr(line.dtr);
  if (!line.rts_handshake) {
    SetRts(line.rts);
  }
  return SpeedTaken(line.speed, actual) ? SerialStatus::Ok()
                                        : SpeedNotTaken(d.path, line.speed, actual);
}

uint32_t SerialDevice::ActualSpeed() const {
  return impl_->actual_speed;
}

bool SerialDevice::IsOpen() const {
  std::lock_guard guard(impl_->mutex);
  return impl_->fd >= 0 && !impl_->closing;
}

int SerialDevice::ReadinessHandle() const {
  std::lock_guard guard(impl_->mutex);
  return impl_->closing ? -1 : impl_->fd;
}

const std::string& SerialDevice::Path() const {
  return impl_->path;
}

void SerialDevice::Close() {
  Impl& d = *impl_;
  std::unique_lock guard(d.mutex);
  if (d.fd < 0) {
    return;
  }
  if (d.closing) {  // another thread is closing: leave when it is done
    d.idle.wait(guard, [&] { return d.fd < 0; });
    return;
  }
  d.closing = true;
  const uint64_t one = 1;
  d.sys.write(d.wake_fd, &one, sizeof one);
  d.idle.wait(guard, [&] { return d.users == 0; });
  // Nobody uses the descriptor any more and new calls see `closing`: safe to close it. The
  // settings go back at once (TCSANOW): waiting for the output to drain could hang on a line
  // held by CTS.
  d.Release(d.fd);
  d.sys.close(d.wake_fd);
  d.fd = -1;
  d.wake_fd = -1;
  d.closing = false;
  d.idle.notify_all();
}

TransferResult SerialDevice::Read(uint8_t* buffer, std::size_t count,
                                  const ReadTimeouts& timeouts) {
  Impl& d = *impl_;
  const Use use(d);
  if (!use) {
    return {0, d.Fail(ECANCELED)};
  }
  const int64_t start = NowNanos(d.sys);
  const int64_t total_deadline = DeadlineAfter(start, timeouts.total_ms);
  int64_t last_byte = start;
  std::size_t got = 0;
  while (got < count) {
    if (d.closing.load(std::memory_order_acquire)) {
      return {got, d.Fail(ECANCELED)};
    }
    const ssize_t n = d.sys.read(use.fd(), buffer + got, count - got);
    if (n > 0) {
      got += static_cast<std::size_t>(n);
      last_byte = NowNanos(d.sys);
      continue;
    }
    if (n == 0) {
      return {got, d.Fail(EIO), true};  // the tty was hung up
    }
    if (errno == EINTR) {
      continue;
    }
    if (errno != EAGAIN) {
      const int error = errno;
      return {got, d.Fail(error), LosesDevice(error)};
    }
    int64_t deadline = total_deadline;
    if (got > 0) {
      deadline = std::min(deadline, DeadlineAfter(last_byte, timeouts.interval_ms));
    }
    switch (d.WaitFor(use.fd(), use.wake(), POLLIN, deadline)) {
      case Wait::kReady: break;
      case Wait::kTimeout: return {got, SerialStatus::Ok()};
      case Wait::kClosed: return {got, d.Fail(ECANCELED)};
      case Wait::kHangup: return {got, d.Fail(EIO), true};
      case Wait::kError: return {got, d.FailWithErrno()};
    }
  }
  return {got, SerialStatus::Ok()};
}

TransferResult SerialDevice::Write(const uint8_t* bytes, std::size_t count, uint32_t total_ms) {
  Impl& d = *impl_;
  const Use use(d);
  if (!use) {
    return {0, d.Fail(ECANCELED)};
  }
  const int64_t deadline = DeadlineAfter(NowNanos(d.sys), total_ms);
  std::size_t done = 0;
  while (done < count) {
    if (d.closing.load(std::memory_order_acquire)) {
      return {done, d.Fail(ECANCELED)};
    }
    const ssize_t n = d.sys.write(use.fd(), bytes + done, count - done);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) {
      continue;
    }
    if (n < 0 && errno != EAGAIN) {
      const int error = errno;
      return {done, d.Fail(error), LosesDevice(error)};
    }
    switch (d.WaitFor(use.fd(), use.wake(), POLLOUT, deadline)) {
      case Wait::kReady: break;
      case Wait::kTimeout: return {done, SerialStatus::Ok()};
      case Wait::kClosed: return {done, d.Fail(ECANCELED)};
      case Wait::kHangup: return {done, d.Fail(EIO), true};
      case Wait::kError: return {done, d.FailWithErrno()};
    }
  }
  return {done, SerialStatus::Ok()};
}

Support SerialDevice::SetDtr(bool on) {
  return SetModemLine(TIOCM_DTR, on);
}

Support SerialDevice::SetRts(bool on) {
  return SetModemLine(TIOCM_RTS, on);
}

Support SerialDevice::SetModemLine(int line, bool on) {
  Impl& d = *impl_;
  const Use use(d);
  if (!use || !d.line_control) {
    return Support::kNotSupported;
  }
  int bits = line;
  const int result =
      RetryEintr([&] { return d.sys.ioctl(use.fd(), on ? TIOCMBIS : TIOCMBIC, &bits); });
  return result == 0 ? Support::kDone : Support::kNotSupported;
}

Support SerialDevice::SetBreak(bool on) {
  Impl& d = *impl_;
  const Use use(d);
  // A pty takes TIOCSBRK silently and sends nothing; a device without modem lines is taken for
  // one that cannot send a break either.
  if (!use || !d.line_control) {
    return Support::kNotSupported;
  }
  const int result =
      RetryEintr([&] { return d.sys.ioctl(use.fd(), on ? TIOCSBRK : TIOCCBRK, nullptr); });
  return result == 0 ? Support::kDone : Support::kNotSupported;
}

std::optional<std::size_t> SerialDevice::BytesWaiting() {
  Impl& d = *impl_;
  const Use use(d);
  int queued = 0;
  if (!use || RetryEintr([&] { return d.sys.ioctl(use.fd(), FIONREAD, &queued); }) != 0 ||
      queued < 0) {
    return std::nullopt;
  }
  return static_cast<std::size_t>(queued);
}

void SerialDevice::Purge(bool input, bool output) {
  Impl& d = *impl_;
  const Use use(d);
  if (!use || (!input && !output)) {
    return;
  }
  const int queue = input && output ? TCIOFLUSH : input ? TCIFLUSH : TCOFLUSH;
  RetryEintr([&] { return d.sys.tcflush(use.fd(), queue); });
}

std::optional<LineCounters> SerialDevice::Counters() {
  Impl& d = *impl_;
  const Use use(d);
  serial_icounter_struct counts{};
  if (!use || RetryEintr([&] { return d.sys.ioctl(use.fd(), TIOCGICOUNT, &counts); }) != 0) {
    return std::nullopt;
  }
  LineCounters counters;
  counters.breaks = static_cast<uint32_t>(counts.brk);
  counters.framing_errors = static_cast<uint32_t>(counts.frame);
  counters.parity_errors = static_cast<uint32_t>(counts.parity);
  counters.overruns = static_cast<uint32_t>(counts.overrun + counts.buf_overrun);
  return counters;
}

}  // namespace tarvo::platform
