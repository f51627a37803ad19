#pragma once
// How the dialog starts the request chains: each sets CurrentOperation and sends the first
// request; the module's answers carry the chain on (RunSetup, InquiryStep).

#include <cstdint>

namespace tarvo::smart {

class PanelApp;

/// "General Init" (after the user agreed): factory restore and full configuration.
void StartGeneralInit(PanelApp& app);
/// "Reset": a plain RESET with EEPROM; without, the reconfiguration chain.
void StartReset(PanelApp& app);
/// "Patch Now": the download of the loaded patch from packet 0; false when none is loaded.
bool StartPatchDownload(PanelApp& app);
/// A service enable box (record 0 to 3) changed to `enable`.
void StartEnableService(PanelApp& app, uint8_t record, bool enable);
/// "Inquiry".
void StartInquiry(PanelApp& app);
/// "Get Names".
void StartNameCollection(PanelApp& app);

}  // namespace tarvo::smart
