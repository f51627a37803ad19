// ROM patch download: every WRITE_ROM_PATCH packet gets a confirm with one status byte.
#include "sim/handlers/handlers.h"

namespace tarvo::sim {
namespace {

using proto::Opcode;

void WriteRomPatch(ModuleContext& ctx, const Request& r) {
  const uint8_t result = ctx.patch.Take(r.payload);
  ctx.Confirm(r.opcode, std::span<const uint8_t>(&result, 1));
}

}  // namespace

void AddPatchHandlers(HandlerTable& t) {
  t[+Opcode::WRITE_ROM_PATCH] = WriteRomPatch;
}

}  // namespace tarvo::sim
