#pragma once
// Opcode catalogue and packet type words shared by both programs, the simulator and the CLI.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "proto/frame.h"
#include "proto/opcode_list.h"

namespace tarvo::proto {

enum class Opcode : uint8_t {
#define TARVO_OPCODE_ENUM(id, value, name) id = value,
  TARVO_OPCODE_LIST(TARVO_OPCODE_ENUM)
#undef TARVO_OPCODE_ENUM
};

/// Number of named opcodes (0x00 to 0x75).
inline constexpr std::size_t kOpcodeCount = 0x76;

constexpr uint8_t operator+(Opcode op) {
  return static_cast<uint8_t>(op);
}

/// The catalogue name of an opcode 0x00..0x75. A value above the catalogue has no name of its own;
/// it is shown as its value, "0x" and two upper-case hex digits (e.g. "0x7A"), so logs stay
/// readable.
std::string_view OpcodeName(uint8_t opcode);
inline std::string_view OpcodeName(Opcode opcode) {
  return OpcodeName(+opcode);
}

/// "Request", "Confirm", "Indicator" or "Response" for the four type bytes, "" for any other byte.
std::string_view PacketTypeWord(uint8_t type);

}  // namespace tarvo::proto
