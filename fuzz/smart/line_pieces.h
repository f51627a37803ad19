#pragma once
// The panel fuzzers' way of spending their input on the module's end of the in-memory line: a
// length byte, then that many bytes (up to 64) written as one piece; a length of 0 is a break.

#include <cstddef>
#include <cstdint>

#include "platform/memory_line.h"

namespace tarvo::smart::fuzzing {

/// Feeds the piece that starts at `at` and moves `at` past it; returns the data bytes written.
inline std::size_t FeedNextPiece(platform::MemoryLine::End& module, const uint8_t* data,
                                 std::size_t size, std::size_t& at) {
  const std::size_t piece = data[at++] % 65;
  if (piece == 0) {
    module.SetBreak(true);
    module.SetBreak(false);
    return 0;
  }
  const std::size_t take = piece < size - at ? piece : size - at;
  module.Write(data + at, take);
  at += take;
  return take;
}

}  // namespace tarvo::smart::fuzzing
