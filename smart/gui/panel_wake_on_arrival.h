#pragma once
// PanelWakeOnArrival: TVSmart's event loop sleeps while the panel is idle and wakes when the module
// port is readable (PanelApp's reading on arrival, through a ReadinessWatch). Made after the
// application object; the panel must outlive it.

#include "qtplatform/readiness_watch.h"
#include "smart/module/panel_app.h"

namespace tarvo::smart {

class PanelWakeOnArrival {
 public:
  explicit PanelWakeOnArrival(PanelApp& panel);
  ~PanelWakeOnArrival();
  PanelWakeOnArrival(const PanelWakeOnArrival&) = delete;
  PanelWakeOnArrival& operator=(const PanelWakeOnArrival&) = delete;

  /// The descriptor the event loop watches now; -1 when none.
  int Watched() const { return watch_.Watched(); }

 private:
  PanelApp& panel_;
  qtplatform::ReadinessWatch watch_;
};

}  // namespace tarvo::smart
