#include "proto/opcodes.h"

#include <array>

#include "proto/hex_digit.h"

namespace tarvo::proto {
namespace {

constexpr std::array<std::string_view, kOpcodeCount> kNames = {
#define TARVO_OPCODE_NAME(id, value, name) name,
    TARVO_OPCODE_LIST(TARVO_OPCODE_NAME)
#undef TARVO_OPCODE_NAME
};

// The list must run 0x00, 0x01, ... without gaps so that the table is indexed by value.
constexpr bool ValuesAreIndices() {
  std::size_t index = 0;
  bool ok = true;
#define TARVO_OPCODE_CHECK(id, value, name) ok = ok && (value) == index++;
  TARVO_OPCODE_LIST(TARVO_OPCODE_CHECK)
#undef TARVO_OPCODE_CHECK
  return ok && index == kOpcodeCount;
}
static_assert(ValuesAreIndices());

// Names for the values above the catalogue, "0x76" .. "0xFF", built once at compile time.
constexpr std::size_t kUnnamedCount = 256 - kOpcodeCount;
constexpr auto kUnnamedText = [] {
  std::array<char, kUnnamedCount * 4> text{};
  for (std::size_t i = 0; i < kUnnamedCount; ++i) {
    const std::size_t value = kOpcodeCount + i;
    text[i * 4 + 0] = '0';
    text[i * 4 + 1] = 'x';
    text[i * 4 + 2] = HexDigitChar(static_cast<unsigned>(value >> 4));
    text[i * 4 + 3] = HexDigitChar(static_cast<unsigned>(value));
  }
  return text;
}();

}  // namespace

std::string_view OpcodeName(uint8_t opcode) {
  if (opcode < kOpcodeCount) return kNames[opcode];
  return std::string_view(kUnnamedText.data() + (opcode - kOpcodeCount) * 4, 4);
}

std::string_view PacketTypeWord(uint8_t type) {
  switch (static_cast<PacketType>(type)) {
    case PacketType::kRequest: return "Request";
    case PacketType::kConfirm: return "Confirm";
    case PacketType::kIndication: return "Indicator";
    case PacketType::kResponse: return "Response";
  }
  return "";
}

}  // namespace tarvo::proto
