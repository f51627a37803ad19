#pragma once
// An auto-reset event: Signal() lets exactly one Wait() through (now or later); signals do not add
// up. The UART threads sleep on these while their queue gives them nothing to do.

#include <condition_variable>
#include <mutex>

namespace tarvo::vezazodir {

class AutoResetEvent {
 public:
  void Signal() {
    {
      std::lock_guard lock(mutex_);
      signalled_ = true;
    }
    cv_.notify_one();
  }
  void Wait() {
    std::unique_lock lock(mutex_);
    cv_.wait(lock, [this] { return signalled_; });
    signalled_ = false;
  }
  void Reset() {
    std::lock_guard lock(mutex_);
    signalled_ = false;
  }

 private:
  std::mutex mutex_;
  std::condition_variable cv_;
  bool signalled_ = false;
};

}  // namespace tarvo::vezazodir
