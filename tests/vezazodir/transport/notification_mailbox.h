#pragma once
// The main thread's side of the UART threads' poster, for tests that run a real UartPort.

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>

#include "vezazodir/transport/uart_port.h"

namespace tarvo::testing {

// The main thread's message queue: notifications posted by the UART threads, taken in order.
class Mailbox {
 public:
  void Post(vezazodir::Notification n) {
    {
      std::lock_guard lock(mutex_);
      queue_.push_back(n);
    }
    cv_.notify_all();
  }
  bool Wait(vezazodir::Notification wanted,
            std::chrono::milliseconds timeout = std::chrono::seconds(3)) {
    std::unique_lock lock(mutex_);
    const bool got = cv_.wait_for(lock, timeout, [&] {
      return std::find(queue_.begin(), queue_.end(), wanted) != queue_.end();
    });
    if (got) queue_.erase(std::find(queue_.begin(), queue_.end(), wanted));
    return got;
  }
  int Count(vezazodir::Notification n) {
    std::lock_guard lock(mutex_);
    return static_cast<int>(std::count(queue_.begin(), queue_.end(), n));
  }

 private:
  std::mutex mutex_;
  std::condition_variable cv_;
  std::deque<vezazodir::Notification> queue_;
};

}  // namespace tarvo::testing
