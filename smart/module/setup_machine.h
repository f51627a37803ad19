#pragma once
// RunSetup: the request chains of the panel (factory initialisation, reconfiguration after module
// restarts, auto-baud start-up, service enabling, patch download), keyed on CurrentOperation. Each
// request goes out after the module answered the previous one; there are no time-outs inside a
// chain. The dispatcher runs it after every packet while CurrentOperation is not 0.

#include <string_view>

namespace tarvo::smart {

class PanelApp;

void RunSetup(PanelApp& app);

/// First NVS address the restore writes, the address after its last byte, and the largest block.
inline constexpr unsigned kNvsRestoreStart = 287;
inline constexpr unsigned kNvsRestoreEnd = 838;
inline constexpr unsigned kNvsBlock = 255;

/// The status line when the module asks for a patch packet after the last one.
inline constexpr std::string_view kPatchPastLastPacket =
    "*** Patch download stopped: the module asked for a packet after the CheckSum ***";

}  // namespace tarvo::smart
