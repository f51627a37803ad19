// ROM patch download: every WRITE_ROM_PATCH packet gets a confirm with one status byte.
#include "sim/handlers/handler_views.h"
#include "sim/handlers/handlers.h"

namespace tarvo::sim {
namespace {

using proto::Opcode;

void WriteRomPatch(PatchView& view, const Request& r) {
  const uint8_t result = view.patch.Take(r.payload);
  view.reply.Confirm(r.opcode, std::span<const uint8_t>(&result, 1));
}

}  // namespace

void AddPatchHandlers(HandlerTable& t) {
  t[+Opcode::WRITE_ROM_PATCH] = Via<WriteRomPatch>;
}

}  // namespace tarvo::sim
