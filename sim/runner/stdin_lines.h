#pragma once
// StdinLines: reads velda-sim's control commands from stdin on a thread of its own, so the main
// loop never blocks on the terminal; the loop takes whole lines when it likes.

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

namespace tarvo::sim {

class StdinLines {
 public:
  /// Starts the reader thread; it runs until end of file (it is detached: a blocked read must not
  /// keep the program from ending).
  void Start();
  /// The lines read since the last call.
  std::vector<std::string> Take();
  bool ended() const { return ended_.load(); }

 private:
  std::mutex mutex_;
  std::vector<std::string> lines_;
  std::atomic<bool> ended_{false};
};

}  // namespace tarvo::sim
