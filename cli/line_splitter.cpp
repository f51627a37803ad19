#include "cli/line_splitter.h"

#include <algorithm>

namespace tarvo::cli {

void LineSplitter::Feed(std::string_view bytes, std::deque<InputLine>& lines) {
  while (!bytes.empty()) {
    const std::size_t end = bytes.find('\n');
    Append(bytes.substr(0, end));
    if (end == std::string_view::npos) return;
    Complete(lines);
    bytes.remove_prefix(end + 1);
  }
}

void LineSplitter::Finish(std::deque<InputLine>& lines) {
  if (current_.length > 0) lines.push_back(std::move(current_));
  current_ = {};
  cr_last_ = false;
}

void LineSplitter::Append(std::string_view part) {
  if (part.empty()) return;
  const std::size_t room = limit_ - std::min(limit_, current_.text.size());
  current_.text.append(part.substr(0, room));
  current_.length += part.size();
  cr_last_ = part.back() == '\r';
}

void LineSplitter::Complete(std::deque<InputLine>& lines) {
  if (cr_last_) {
    --current_.length;
    if (current_.text.size() > current_.length) current_.text.pop_back();
  }
  lines.push_back(std::move(current_));
  current_ = {};
  cr_last_ = false;
}

}  // namespace tarvo::cli
