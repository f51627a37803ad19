#include "vezazodir/defs/packet_interpreter.h"

#include "proto/frame.h"
#include "proto/hex_digit.h"
#include "proto/payload_reader.h"

namespace tarvo::vezazodir {
namespace {

using proto::PayloadReader;

void AppendHex(std::span<const uint8_t> bytes, std::string& line) {
  for (const uint8_t byte : bytes) proto::AppendHexByte(line, byte);
}

void AppendText(std::span<const uint8_t> bytes, std::string& line) {
  for (const uint8_t byte : bytes) {
    line += byte >= 0x20 && byte <= 0x7E ? static_cast<char>(byte) : '.';
  }
}

void AppendLabel(std::string_view name, std::string& line) {
  line += ", ";
  line += name;
  line += ": ";
}

// A parameter that is not a structure: its label, then its value.
bool DecodeValue(const ParameterDefinition& parameter, PayloadReader& payload, std::string& line) {
  AppendLabel(parameter.name, line);
  std::size_t length = 0;
  switch (parameter.kind) {
    case ParameterKind::FixedSize: length = parameter.size; break;
    case ParameterKind::ByteLengthPrefixed: {
      const std::optional<uint8_t> prefix = payload.U8();
      if (!prefix) return false;
      length = *prefix;
      break;
    }
    case ParameterKind::WordLengthPrefixed: {
      const std::optional<uint16_t> prefix = payload.U16();
      if (!prefix) return false;
      length = *prefix;
      break;
    }
    case ParameterKind::Structure: return false;  // structures do not nest
  }
  const std::optional<std::span<const uint8_t>> value = payload.Take(length);
  if (!value) return false;
  if (parameter.show_as_text) {
    AppendText(*value, line);
  } else {
    AppendHex(*value, line);
  }
  return true;
}

bool DecodeParameter(const ParameterDefinition& parameter, PayloadReader& payload,
                     std::string& line) {
  if (parameter.kind != ParameterKind::Structure) return DecodeValue(parameter, payload, line);
  if (parameter.members.empty()) return false;
  const std::optional<uint8_t> count = payload.U8();
  if (!count) return false;
  for (unsigned i = 0; i < *count; ++i) {
    for (const ParameterDefinition& member : parameter.members) {
      if (!DecodeValue(member, payload, line)) return false;
    }
  }
  return true;
}

bool Interpret(const DefinitionSet& set, std::span<const uint8_t> packet, std::string& line) {
  if (packet.size() < proto::kHeaderSize) return false;
  const PacketDefinition* definition = FindDefinition(set, packet);
  if (definition == nullptr) return false;
  const std::size_t length = packet[3] | packet[4] << 8;
  if (packet.size() != length + proto::kFrameOverhead) return false;
  line += InterpretedLinePrefix(set.kind());
  line += definition->name;
  if (length == 0) return true;
  if (definition->parameters.empty()) return false;
  PayloadReader payload(packet.subspan(proto::kHeaderSize, length));
  for (const ParameterDefinition& parameter : definition->parameters) {
    if (!DecodeParameter(parameter, payload, line)) return false;
  }
  if (payload.remaining() > 0) {
    AppendLabel(kExtraBytesName, line);
    AppendHex(payload.Rest(), line);
  }
  return true;
}

}  // namespace

std::string_view InterpretedLinePrefix(DefinitionKind kind) {
  return kind == DefinitionKind::kCommand ? "Tx: Cmd: " : "Rx: Event: ";
}

bool InterpretPacket(const DefinitionSet& set, std::span<const uint8_t> packet, std::string& line) {
  line.clear();
  if (Interpret(set, packet, line)) return true;
  line.clear();
  return false;
}

std::optional<std::string> InterpretPacket(const DefinitionSet& set,
                                           std::span<const uint8_t> packet) {
  std::string line;
  if (!InterpretPacket(set, packet, line)) return std::nullopt;
  return line;
}

}  // namespace tarvo::vezazodir
