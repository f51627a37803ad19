#pragma once
// Between the panel's state and its configuration file: what "Save Config" takes from PanelApp and
// the dialog, and where "Load Config" puts the loaded values back.

#include <array>
#include <string>

#include "smart/module/panel_app.h"
#include "smart/ui/panel_configuration.h"
#include "smart/ui/panel_controls.h"

namespace tarvo::smart {

/// Service records 4 and 5 have no box; the panel keeps their flags only for the file.
using SpareServiceFlags = std::array<bool, 2>;

PanelConfiguration CaptureConfiguration(const PanelApp& app, const PanelControls& controls,
                                        const SpareServiceFlags& spare);

/// Takes over the loaded module state (links, inquiry table, services, modem port, address, NVS
/// image) and shows the loaded choices in the controls (service boxes, class of device, scan mode,
/// "Force Master", Modem Port combo, patch path).
void ApplyConfiguration(const PanelConfiguration& config, PanelApp& app, PanelControls& controls,
                        SpareServiceFlags& spare);

/// The texts the name and PIN edits show for a loaded configuration.
std::string ConfigNameText(const PanelConfiguration& config);
std::string ConfigPinText(const PanelConfiguration& config);

}  // namespace tarvo::smart
