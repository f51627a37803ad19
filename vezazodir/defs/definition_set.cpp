#include "vezazodir/defs/definition_set.h"

namespace tarvo::vezazodir {

PacketDefinition& DefinitionSet::Append(uint8_t packet_type, uint8_t opcode) {
  PacketDefinition& definition = definitions_.emplace_back();
  definition.packet_type = packet_type;
  definition.opcode = opcode;
  return definition;
}

const PacketDefinition* FindDefinition(const DefinitionSet& set, uint8_t packet_type,
                                       uint8_t opcode) {
  for (const PacketDefinition& definition : set.definitions()) {
    if (definition.packet_type == packet_type && definition.opcode == opcode) return &definition;
  }
  return nullptr;
}

const PacketDefinition* FindDefinition(const DefinitionSet& set, std::span<const uint8_t> packet) {
  if (packet.size() < 3) return nullptr;
  return FindDefinition(set, packet[1], packet[2]);
}

}  // namespace tarvo::vezazodir
