#pragma once
// ImplicitBreak: a way out of transparent mode where the line carries no break (a pty). The host
// programs send a break and, after a pause, a request frame whenever they want the module back in
// packet mode. Over a pty only the pause and the frame arrive, so in transparent mode bytes that
// follow at least `gap` of silence and begin like a request frame are held back: when they complete
// a valid request frame, transparent mode ends and the frame is handled as a request; when they
// stop looking like one, or the line goes quiet again, they are passed on as transparent data after
// all.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "platform/clock.h"

namespace tarvo::sim {

class ImplicitBreak {
 public:
  explicit ImplicitBreak(platform::Millis gap) : gap_(gap) {}

  struct Result {
    std::vector<uint8_t> data;  // transparent data to pass on now
    bool leave = false;         // a request frame arrived: leave transparent mode
    std::vector<uint8_t> rest;  // when leaving: the frame and everything after it, in order
  };

  /// Bytes that arrived at `now` in transparent mode.
  Result Feed(std::span<const uint8_t> bytes, platform::Millis now);
  /// Call when the line has been quiet: held bytes older than the gap become data.
  std::vector<uint8_t> Expire(platform::Millis now);
  /// Forgets held bytes and the time of the last byte (transparent mode begins or ends).
  void Reset(platform::Millis now);
  bool holding() const { return !held_.empty(); }

 private:
  enum class Shape : uint8_t { kNotAFrame, kPrefix, kComplete };
  Shape Examine() const;

  platform::Millis gap_;
  platform::Millis last_byte_{0};
  std::vector<uint8_t> held_;
};

}  // namespace tarvo::sim
