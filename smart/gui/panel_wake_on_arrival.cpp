#include "smart/gui/panel_wake_on_arrival.h"

namespace tarvo::smart {

PanelWakeOnArrival::PanelWakeOnArrival(PanelApp& panel)
    : panel_(panel),
      watch_({[&panel] { return panel.ReadinessHandle(); }, [&panel] { panel.PollOnReadable(); },
              [&panel] { panel.Settle(); }}) {
  panel_.wake_on_readable = true;
}

PanelWakeOnArrival::~PanelWakeOnArrival() {
  // Nothing watches the port any more: the panel goes back to its timer.
  panel_.wake_on_readable = false;
  panel_.Settle();
}

}  // namespace tarvo::smart
