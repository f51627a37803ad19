#pragma once
// Narrow views of the module for the request handlers that need little of it. A handler names in
// its first parameter what it may touch, and Via<Handler> makes that view of the ModuleContext
// when its request comes, so the handler table keeps one type. Views hold references only and live
// for one handler call.
//
// Handlers that start or end links (GAP, ACL, SPP, SDAP, the SCO link) and the restart keep the
// whole ModuleContext: the link operations move remote behaviours, timers, indications and the
// link state together.

#include "sim/model/module_context.h"
#include "sim/model/replies.h"

namespace tarvo::sim {

/// One setting or working register at a time (system values, GPIO, audio levels, service
/// records). The NVS follows changed settings after every request, so these need not know of it.
struct SettingsView {
  explicit SettingsView(ModuleContext& ctx)
      : reply(ctx), settings(ctx.settings), registers(ctx.registers) {}
  Replies& reply;
  ModuleSettings& settings;
  ModuleRegisters& registers;
};

/// The settings and the NVS image as the pair they are: for the requests that read the image or
/// replace one of the two wholesale and bring the other in line.
class StoreView {
 public:
  explicit StoreView(ModuleContext& ctx) : reply(ctx), nvs(ctx.nvs), ctx_(ctx) {}
  Replies& reply;
  NvsImage& nvs;
  /// The host wrote the NVS: the settings follow it.
  void AdoptNvs() { ctx_.AdoptNvs(); }
  /// Factory settings with the module's address, records and pairings kept.
  void RestoreFactorySettings() { ctx_.RestoreFactorySettings(); }

 private:
  ModuleContext& ctx_;
};

/// The ROM patch download.
struct PatchView {
  explicit PatchView(ModuleContext& ctx) : reply(ctx), patch(ctx.patch) {}
  Replies& reply;
  PatchAssembler& patch;
};

template <typename Handler>
struct ViewOf;
template <typename View>
struct ViewOf<void (*)(View&, const Request&)> {
  using type = View;
};

/// The table's entry for a handler that takes a view.
template <auto kHandler>
void Via(ModuleContext& ctx, const Request& request) {
  typename ViewOf<decltype(kHandler)>::type view(ctx);
  kHandler(view, request);
}

}  // namespace tarvo::sim
