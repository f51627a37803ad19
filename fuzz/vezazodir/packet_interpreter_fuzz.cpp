// Any bytes as a packet, against a set that uses every kind of parameter, or against definitions
// taken from the input itself. The interpreter never reads past the packet, refuses every packet
// whose size is not its length field + 7, and starts every line with its prefix and name.
//
// Input: a flags byte, then the packet. Flags bit 0: the rest is a definition text, a NUL byte,
// then the packet. Flags bit 1: the packet's length field is set to its size - 7 first, so most
// inputs get past the length check and into the parameters.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "platform/fakes/fake_user_dialogs.h"
#include "vezazodir/defs/definition_loader.h"
#include "vezazodir/defs/packet_interpreter.h"

namespace {

using namespace tarvo::vezazodir;

constexpr std::string_view kDefinitions = R"(#
43,00,"FIXED"
01,"Status"
06,"Address"
#
43,01,"PREFIXED"
V,"Name",T
W,"Data"
#
43,02,"REPEATED"
01,"Status"
S
{
02,"UUID"
V,"Text",T
00,"Empty"
}
01,"After"
#
43,03,"EMPTY_STRUCTURE"
S
#
43,04,"NO_PARAMETERS"
#
69,00,"INDICATION"
FF,"Big"
)";

void Check(bool condition) {
  if (!condition) std::abort();
}

void Interpret(const DefinitionSet& set, const uint8_t* bytes, std::size_t size) {
  std::string line;
  const bool ok = InterpretPacket(set, {bytes, size}, line);
  Check(ok != line.empty());
  if (!ok) return;
  Check(size >= 7 && size == (bytes[3] | bytes[4] << 8) + 7u);
  const PacketDefinition* definition = FindDefinition(set, {bytes, size});
  Check(definition != nullptr);
  Check(line.starts_with(std::string(InterpretedLinePrefix(set.kind())) + definition->name));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static tarvo::platform::FakeUserDialogs quiet;
  static const DefinitionSet fixed =
      LoadDefinitionsFromText(kDefinitions, DefinitionKind::kEvent, quiet);
  if (size == 0) return 0;
  const uint8_t flags = data[0];
  const uint8_t* packet = data + 1;
  std::size_t packet_size = size - 1;

  DefinitionSet own(DefinitionKind::kCommand);
  const DefinitionSet* set = &fixed;
  if (flags & 1) {
    const uint8_t* nul = static_cast<const uint8_t*>(std::memchr(packet, 0, packet_size));
    if (nul == nullptr) return 0;
    const auto text_size = static_cast<std::size_t>(nul - packet);
    tarvo::platform::FakeUserDialogs dialogs;
    own = LoadDefinitionsFromText({reinterpret_cast<const char*>(packet), text_size},
                                  DefinitionKind::kCommand, dialogs);
    set = &own;
    packet = nul + 1;
    packet_size -= text_size + 1;
  }

  // A copy of exactly the packet's size, so any read beyond it is caught.
  auto copy = std::make_unique<uint8_t[]>(packet_size);
  std::copy(packet, packet + packet_size, copy.get());
  if ((flags & 2) && packet_size >= 7 && packet_size - 7 <= 0xFFFF) {
    copy[3] = static_cast<uint8_t>((packet_size - 7) & 0xFF);
    copy[4] = static_cast<uint8_t>((packet_size - 7) >> 8);
  }
  Interpret(*set, copy.get(), packet_size);
  return 0;
}
