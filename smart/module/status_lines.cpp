#include "smart/module/status_lines.h"

namespace tarvo::smart {

void StatusLines::Add(std::string line) {
  if (lines_.size() == kLimit) {
    lines_.pop_front();
    ++dropped_;
  }
  lines_.push_back(std::move(line));
}

std::vector<std::string> StatusLines::Take() {
  std::vector<std::string> out(std::make_move_iterator(lines_.begin()),
                               std::make_move_iterator(lines_.end()));
  lines_.clear();
  return out;
}

}  // namespace tarvo::smart
