#pragma once
// Request handlers: one function per request opcode, grouped by area in gap_handlers.cpp,
// gap_link_handlers.cpp, spp_handlers.cpp, sdp_handlers.cpp, record_handlers.cpp, nvs_handlers.cpp,
// patch_handlers.cpp, audio_handlers.cpp and system_handlers.cpp. Each checks the payload size
// before it reads a byte and answers through the module's Replies (Confirm, Fail). Handlers that
// need little of the module take a view of it (handler_views.h) and enter the table through Via.

#include <array>
#include <cstdint>
#include <vector>

#include "proto/payload_reader.h"
#include "sim/model/module_context.h"

namespace tarvo::sim {

using Handler = void (*)(ModuleContext& ctx, const Request& request);
using HandlerTable = std::array<Handler, 256>;

void AddGapHandlers(HandlerTable& table);
void AddGapLinkHandlers(HandlerTable& table);
void AddSppHandlers(HandlerTable& table);
void AddSdpHandlers(HandlerTable& table);
void AddRecordHandlers(HandlerTable& table);
void AddNvsHandlers(HandlerTable& table);
void AddPatchHandlers(HandlerTable& table);
void AddAudioHandlers(HandlerTable& table);
void AddSystemHandlers(HandlerTable& table);

/// Every handler; nullptr for opcodes the module does not implement.
const HandlerTable& RequestHandlers();

/// A confirm that goes out `delay` from now (an answer that takes time on air).
void ConfirmLater(ModuleContext& ctx, platform::Millis delay, uint8_t opcode,
                  std::vector<uint8_t> payload);

/// Confirms with status 0 and nothing else (the whole handler of requests that only need an OK).
void ConfirmOk(ModuleContext& ctx, const Request& request);

}  // namespace tarvo::sim
