#pragma once
// OpcodeTable: one entry per opcode value, for code that acts per opcode (a module's request
// handlers, a host's subscriptions to confirms). Indexed by the byte itself, so any value that
// arrives on the line finds its entry, or an empty one, in one read.

#include <array>
#include <cstdint>
#include <utility>

#include "proto/opcodes.h"

namespace tarvo::proto {

/// `Handler` is anything callable that tests false when empty: a function pointer, a
/// std::function.
template <typename Handler>
class OpcodeTable {
 public:
  void Set(uint8_t opcode, Handler handler) { handlers_[opcode] = std::move(handler); }
  void Set(Opcode opcode, Handler handler) { Set(+opcode, std::move(handler)); }
  void Clear(uint8_t opcode) { handlers_[opcode] = Handler{}; }

  bool Has(uint8_t opcode) const { return static_cast<bool>(handlers_[opcode]); }
  const Handler& operator[](uint8_t opcode) const { return handlers_[opcode]; }

  /// Calls the handler of `opcode` with `args`; false when it has none.
  template <typename... Args>
  bool Dispatch(uint8_t opcode, Args&&... args) const {
    const Handler& handler = handlers_[opcode];
    if (!handler) return false;
    handler(std::forward<Args>(args)...);
    return true;
  }

 private:
  std::array<Handler, 256> handlers_{};
};

}  // namespace tarvo::proto
