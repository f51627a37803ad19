#include "sim/runner/frame_trace.h"

#include <fmt/format.h>

#include "proto/opcodes.h"
#include "sim/model/number_text.h"

namespace tarvo::sim {

std::string FormatTrace(const TraceEvent& event, std::size_t max_payload) {
  const char* direction = event.direction == Direction::kReceived ? "RX" : "TX";
  std::string line;
  switch (event.kind) {
    case TraceEvent::Kind::kFrame: {
      std::string type(proto::PacketTypeWord(event.type));
      if (type.empty()) type = fmt::format("0x{:02X}", event.type);
      line = fmt::format("{} {} {}", direction, type, proto::OpcodeName(event.opcode));
      if (!event.payload.empty()) line += " " + proto::FormatHexPairs(event.payload, max_payload);
      break;
    }
    case TraceEvent::Kind::kRaw:
      line = fmt::format("{} raw {} bytes", direction, event.count);
      break;
    case TraceEvent::Kind::kDropped:
      return fmt::format("{} dropped {} bytes ({})", direction, event.count, event.note);
    case TraceEvent::Kind::kBreak: line = fmt::format("{} break", direction); break;
    case TraceEvent::Kind::kNote: return fmt::format("-- {}", event.note);
  }
  if (!event.note.empty()) line += fmt::format(" ({})", event.note);
  return line;
}

}  // namespace tarvo::sim
