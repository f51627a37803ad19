#include "sim/handlers/handlers.h"

namespace tarvo::sim {

const HandlerTable& RequestHandlers() {
  static const HandlerTable table = [] {
    HandlerTable t{};
    AddGapHandlers(t);
    AddGapLinkHandlers(t);
    AddSppHandlers(t);
    AddSdpHandlers(t);
    AddRecordHandlers(t);
    AddNvsHandlers(t);
    AddPatchHandlers(t);
    AddAudioHandlers(t);
    AddSystemHandlers(t);
    return t;
  }();
  return table;
}

void ConfirmLater(ModuleContext& ctx, platform::Millis delay, uint8_t opcode,
                  std::vector<uint8_t> payload) {
  ctx.After(delay, [&ctx, opcode, payload = std::move(payload)] { ctx.Confirm(opcode, payload); });
}

void ConfirmOk(ModuleContext& ctx, const Request& request) {
  ctx.ConfirmOk(request);
}

}  // namespace tarvo::sim
