#pragma once
// The CLI's main-thread loop: UART notifications posted from the reader and writer threads, lines
// from stdin and Ctrl+C, all waited for with one poll().

#include <atomic>
#include <chrono>
#include <deque>
#include <mutex>
#include <optional>
#include <string>

#include "cli/line_splitter.h"
#include "vezazodir/transport/uart_port.h"

namespace tarvo::cli {

class EventLoop {
 public:
  EventLoop();
  ~EventLoop();
  EventLoop(const EventLoop&) = delete;
  EventLoop& operator=(const EventLoop&) = delete;

  /// For UartPort: safe from any thread.
  vezazodir::NotificationPoster Poster();

  /// Ends the wait at once (Ctrl+C); safe from a signal handler.
  void Interrupt();
  bool Interrupted() const { return interrupted_.load(); }
  /// Installs SIGINT and SIGTERM handlers that call Interrupt() on this loop.
  void InterruptOnSignals();

  /// Reads stdin lines as they come (call once, before waiting).
  void WatchStdin();
  bool StdinOpen() const { return stdin_open_; }

  /// Waits up to `timeout` for something to happen. Then NextNotification and NextLine give what
  /// arrived.
  void Wait(std::chrono::milliseconds timeout);
  std::optional<vezazodir::Notification> NextNotification();
  std::optional<InputLine> NextLine();

 private:
  void ReadStdin();

  int wake_fd_ = -1;
  std::atomic<bool> interrupted_{false};
  std::mutex mutex_;
  std::deque<vezazodir::Notification> notifications_;
  bool watch_stdin_ = false;
  bool stdin_open_ = false;
  LineSplitter splitter_;
  std::deque<InputLine> lines_;
};

}  // namespace tarvo::cli
