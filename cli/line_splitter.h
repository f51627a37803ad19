#pragma once
// LineSplitter: cuts what arrives on stdin into lines, in time linear in the input, holding at
// most `limit` bytes of any one line. A packet line is at most a few kilobytes, so a line beyond
// the limit is a mistake (a binary file piped in, a missing new line); it keeps only its start and
// its length, enough to say what went wrong without holding all of it.

#include <cstddef>
#include <deque>
#include <string>
#include <string_view>

namespace tarvo::cli {

inline constexpr std::size_t kMaxInputLine = 64 * 1024;

struct InputLine {
  std::string text;        // without "\n" or "\r\n"; only the first `limit` bytes when too long
  std::size_t length = 0;  // of the whole line
  bool TooLong() const { return length > text.size(); }
};

class LineSplitter {
 public:
  explicit LineSplitter(std::size_t limit = kMaxInputLine) : limit_(limit) {}

  /// Cuts `bytes`, appending every line they complete to `lines`.
  void Feed(std::string_view bytes, std::deque<InputLine>& lines);
  /// The input ended: a last line without a new line, if any, is appended as it is.
  void Finish(std::deque<InputLine>& lines);

 private:
  void Append(std::string_view part);
  void Complete(std::deque<InputLine>& lines);

  std::size_t limit_;
  InputLine current_;
  bool cr_last_ = false;  // the latest byte of the current line is '\r'
};

}  // namespace tarvo::cli
