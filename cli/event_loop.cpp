#include "cli/event_loop.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdint>

namespace tarvo::cli {
namespace {

std::atomic<EventLoop*> signal_target{nullptr};

extern "C" void OnSignal(int) {
  if (EventLoop* loop = signal_target.load()) loop->Interrupt();
}

}  // namespace

EventLoop::EventLoop() : wake_fd_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

EventLoop::~EventLoop() {
  EventLoop* self = this;
  signal_target.compare_exchange_strong(self, nullptr);
  if (wake_fd_ >= 0) ::close(wake_fd_);
}

vezazodir::NotificationPoster EventLoop::Poster() {
  return [this](vezazodir::Notification n) {
    {
      std::lock_guard lock(mutex_);
      notifications_.push_back(n);
    }
    const uint64_t one = 1;
    [[maybe_unused]] const auto written = ::write(wake_fd_, &one, sizeof one);
  };
}

void EventLoop::Interrupt() {
  interrupted_.store(true);
  const uint64_t one = 1;
  [[maybe_unused]] const auto written = ::write(wake_fd_, &one, sizeof one);
}

void EventLoop::InterruptOnSignals() {
  signal_target.store(this);
  struct sigaction action = {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  ::sigaction(SIGINT, &action, nullptr);
  ::sigaction(SIGTERM, &action, nullptr);
}

void EventLoop::WatchStdin() {
  watch_stdin_ = true;
  stdin_open_ = true;
}

void EventLoop::Wait(std::chrono::milliseconds timeout) {
  pollfd fds[2] = {{wake_fd_, POLLIN, 0}, {STDIN_FILENO, POLLIN, 0}};
  const nfds_t count = watch_stdin_ && stdin_open_ ? 2 : 1;
  {
    std::lock_guard lock(mutex_);
    if (!notifications_.empty() || !lines_.empty()) timeout = std::chrono::milliseconds(0);
  }
  if (interrupted_) return;
  const int ready = ::poll(fds, count, static_cast<int>(timeout.count()));
  if (ready <= 0) return;
  if (fds[0].revents & POLLIN) {
    uint64_t value = 0;
    [[maybe_unused]] const auto got = ::read(wake_fd_, &value, sizeof value);
  }
  if (count == 2 && (fds[1].revents & (POLLIN | POLLHUP | POLLERR))) ReadStdin();
}

void EventLoop::ReadStdin() {
  char buffer[65536];
  const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
  if (n <= 0) {
    if (n < 0 && errno == EINTR) return;
    stdin_open_ = false;
    splitter_.Finish(lines_);
    return;
  }
  splitter_.Feed({buffer, static_cast<std::size_t>(n)}, lines_);
}

std::optional<vezazodir::Notification> EventLoop::NextNotification() {
  std::lock_guard lock(mutex_);
  if (notifications_.empty()) return std::nullopt;
  const auto n = notifications_.front();
  notifications_.pop_front();
  return n;
}

std::optional<InputLine> EventLoop::NextLine() {
  std::lock_guard lock(mutex_);
  if (lines_.empty()) return std::nullopt;
  InputLine line = std::move(lines_.front());
  lines_.pop_front();
  return line;
}

}  // namespace tarvo::cli
