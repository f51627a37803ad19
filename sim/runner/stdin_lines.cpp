#include "sim/runner/stdin_lines.h"

#include <iostream>
#include <thread>

namespace tarvo::sim {

void StdinLines::Start() {
  std::thread([this] {
    for (std::string line; std::getline(std::cin, line);) {
      const std::lock_guard lock(mutex_);
      lines_.push_back(std::move(line));
    }
    ended_.store(true);
  }).detach();
}

std::vector<std::string> StdinLines::Take() {
  const std::lock_guard lock(mutex_);
  std::vector<std::string> lines;
  lines.swap(lines_);
  return lines;
}

}  // namespace tarvo::sim
