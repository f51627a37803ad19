#pragma once
// StatusLines: the status lines waiting for the status list. A queue rather than one buffer, so
// that several packets handled between two refreshes each keep their line. Bounded like the list
// itself: when the list's limit is reached the oldest waiting line goes first.

#include <cstddef>
#include <deque>
#include <string>
#include <vector>

namespace tarvo::smart {

class StatusLines {
 public:
  static constexpr std::size_t kLimit = 1000;

  void Add(std::string line);
  bool Pending() const { return !lines_.empty(); }
  std::size_t Count() const { return lines_.size(); }
  /// Every waiting line, oldest first; the queue is empty afterwards.
  std::vector<std::string> Take();
  /// Lines dropped because the queue was full.
  std::size_t Dropped() const { return dropped_; }

 private:
  std::deque<std::string> lines_;
  std::size_t dropped_ = 0;
};

}  // namespace tarvo::smart
