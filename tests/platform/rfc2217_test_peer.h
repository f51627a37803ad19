#pragma once
// The serial side of an Rfc2217Server for tests: records what the client did and waits for it,
// every wait bounded.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <span>
#include <vector>

#include "platform/rfc2217_server.h"

namespace tarvo::platform::testing {

class RecordingPort : public Rfc2217Port {
 public:
  void OnClientData(std::span<const uint8_t> bytes) override {
    std::unique_lock lock(mutex_);
    data_.insert(data_.end(), bytes.begin(), bytes.end());
    changed_.notify_all();
    if (on_data) {
      lock.unlock();
      on_data(bytes);
    }
  }
  uint32_t OnLineSettings(const LineSettings& settings) override {
    std::lock_guard guard(mutex_);
    settings_.push_back(settings);
    changed_.notify_all();
    return speed_override_ != 0 ? speed_override_ : settings.speed;
  }
  void OnBreak(bool on) override { Record(breaks_, on); }
  void OnPurge(bool receive, bool transmit) override {
    Record(purges_, std::pair{receive, transmit});
  }

  /// Runs on the server thread after the bytes were recorded (an echo, a stall).
  std::function<void(std::span<const uint8_t>)> on_data;

  void AnswerSpeed(uint32_t speed) {
    std::lock_guard guard(mutex_);
    speed_override_ = speed;
  }

  /// Waits until `count` bytes arrived (at most 10 s); returns what arrived.
  std::vector<uint8_t> WaitForData(std::size_t count) { return WaitFor(data_, count); }
  std::vector<LineSettings> WaitForSettings(std::size_t count) { return WaitFor(settings_, count); }
  std::vector<bool> WaitForBreaks(std::size_t count) { return WaitFor(breaks_, count); }
  std::vector<std::pair<bool, bool>> WaitForPurges(std::size_t count) {
    return WaitFor(purges_, count);
  }

 private:
  template <typename T>
  void Record(std::vector<T>& list, T value) {
    std::lock_guard guard(mutex_);
    list.push_back(value);
    changed_.notify_all();
  }
  template <typename T>
  std::vector<T> WaitFor(const std::vector<T>& list, std::size_t count) {
    std::unique_lock lock(mutex_);
    changed_.wait_for(lock, std::chrono::seconds(10), [&] { return list.size() >= count; });
    return list;
  }

  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<uint8_t> data_;
  std::vector<LineSettings> settings_;
  std::vector<bool> breaks_;
  std::vector<std::pair<bool, bool>> purges_;
  uint32_t speed_override_ = 0;
};

}  // namespace tarvo::platform::testing
