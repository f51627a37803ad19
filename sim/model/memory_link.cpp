#include "sim/model/memory_link.h"

#include "sim/model/module.h"

namespace tarvo::sim {

void MemoryLink::ModuleEnd::Write(std::span<const uint8_t> bytes) {
  if (!bytes.empty()) end_.Write(bytes.data(), bytes.size());
}

void MemoryLink::ModuleEnd::Break() {
  end_.SetBreak(true);
  end_.SetBreak(false);
}

void MemoryLink::Attach(Module& module) {
  module_ = &module;
  line_.module().OnArrival([this] { Pump(); });
  Pump();
}

void MemoryLink::Pump() {
  // The module may answer while it is being fed, and a host that reacts at once may send more:
  // the outer call keeps draining, so nothing is handed over twice or out of order.
  if (pumping_ || module_ == nullptr) return;
  pumping_ = true;
  for (auto items = Drain(line_.module()); !items.empty(); items = Drain(line_.module())) {
    for (const Item& item : items) {
      if (item.is_break) {
        module_->ReceiveBreak();
      } else {
        module_->Receive(item.bytes);
      }
    }
  }
  pumping_ = false;
}

std::vector<MemoryLink::Item> MemoryLink::Drain(platform::SerialLine& end) {
  std::vector<Item> items;
  for (;;) {
    const auto breaks_before = end.Counters().value_or(platform::LineCounters{}).breaks;
    const std::size_t waiting = end.BytesWaiting().value_or(0);
    const auto breaks_after = end.Counters().value_or(platform::LineCounters{}).breaks;
    for (auto n = breaks_before; n < breaks_after; ++n) items.push_back(Item{true, {}});
    if (waiting == 0) {
      if (breaks_after == breaks_before) return items;
      continue;
    }
    Item run;
    run.bytes.resize(waiting);
    const auto read = end.Read(run.bytes.data(), waiting, platform::ReadTimeouts{});
    run.bytes.resize(read.bytes);
    if (run.bytes.empty()) return items;
    items.push_back(std::move(run));
  }
}

}  // namespace tarvo::sim
