// Any text as a definition file: the loader shows at most one message, keeps names to 100
// characters and never nests structures; listing, interpreting with and unloading whatever it built
// stays within bounds.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string_view>

#include "platform/fakes/fake_user_dialogs.h"
#include "proto/frame.h"
#include "vezazodir/defs/definition_listing.h"
#include "vezazodir/defs/definition_loader.h"
#include "vezazodir/defs/packet_interpreter.h"

namespace {

using namespace tarvo::vezazodir;

void Check(bool condition) {
  if (!condition) std::abort();
}

void CheckField(const ParameterDefinition& field, bool member) {
  Check(field.name.size() <= 100);
  Check(field.kind != ParameterKind::Structure || (!member && field.name == kUnnamed));
  for (const ParameterDefinition& inner : field.members) CheckField(inner, true);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const DefinitionKind kind = size % 2 == 0 ? DefinitionKind::kCommand : DefinitionKind::kEvent;
  tarvo::platform::FakeUserDialogs dialogs;
  DefinitionSet set = LoadDefinitionsFromText(text, kind, dialogs);
  Check(dialogs.records().size() <= 1);
  for (const PacketDefinition& definition : set.definitions()) {
    Check(definition.name.size() <= 100);
    for (const ParameterDefinition& parameter : definition.parameters) CheckField(parameter, false);
  }

  ListDefinitions(set, dialogs, "\n");

  // Each definition decodes the input's first bytes as its payload, in a frame of exactly its size.
  const std::size_t payload = std::min(size, tarvo::proto::kMaxPayload);
  auto frame = std::make_unique<uint8_t[]>(payload + tarvo::proto::kFrameOverhead);
  std::string line;
  for (const PacketDefinition& definition : set.definitions()) {
    const std::size_t frame_size =
        tarvo::proto::BuildFrame(definition.packet_type, definition.opcode, {data, payload},
                                 {frame.get(), payload + tarvo::proto::kFrameOverhead});
    Check(frame_size == payload + tarvo::proto::kFrameOverhead);
    if (InterpretPacket(set, {frame.get(), frame_size}, line)) {
      Check(line.starts_with(InterpretedLinePrefix(kind)));
    }
  }

  UnloadDefinitions(set, dialogs);
  Check(set.empty());
  return 0;
}
