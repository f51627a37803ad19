#pragma once
// The module's two outward faces: where its bytes go (ModuleOutput: the UART towards the host) and
// who watches what passes (ModuleObserver: the frame trace of velda-sim, tests).

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace tarvo::sim {

class ModuleOutput {
 public:
  virtual ~ModuleOutput() = default;
  virtual void Write(std::span<const uint8_t> bytes) = 0;
  /// A break on the module's transmit line (it leaves transparent mode).
  virtual void Break() = 0;
};

enum class Direction : uint8_t { kReceived, kSent };

struct TraceEvent {
  enum class Kind : uint8_t {
    kFrame,    // type, opcode, payload; note: why it was ignored or how a fault changed it
    kRaw,      // transparent data: count bytes
    kDropped,  // bytes that made no frame: count, note = reason
    kBreak,
    kNote,  // a module or remote event worth a line
  };
  Kind kind = Kind::kNote;
  Direction direction = Direction::kReceived;
  uint8_t type = 0;
  uint8_t opcode = 0;
  std::span<const uint8_t> payload;
  std::size_t count = 0;
  std::string_view note;
};

class ModuleObserver {
 public:
  virtual ~ModuleObserver() = default;
  virtual void OnTrace(const TraceEvent& event) = 0;
};

}  // namespace tarvo::sim
