#include "cli/answered_break_line.h"

namespace tarvo::cli {

platform::Support AnsweredBreakLine::SetBreak(bool on) {
  const platform::Support support = line_->SetBreak(on);
  // Only the start of a break is one; clearing it answers nothing.
  if (on && support == platform::Support::kNotSupported && !line_->Counters()) ++answered_.breaks;
  return support;
}

std::optional<platform::LineCounters> AnsweredBreakLine::Counters() {
  if (auto own = line_->Counters()) return own;
  if (!line_->IsOpen()) return std::nullopt;
  return answered_;
}

}  // namespace tarvo::cli
