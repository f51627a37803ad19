#pragma once
// RunSppLink: the SPP link of local port 1 (link record 0): SDAP connect, service browse for the
// serial port (or dial-up) service, link establishment, SDAP disconnect. States 10 and 15 hand
// the packet to the file transfer.

namespace tarvo::smart {

class PanelApp;

void RunSppLink(PanelApp& app);

/// Starts a link to link record 0 (the dialog copied the device there): state 1, SDAP_CONNECT.
void StartSppLink(PanelApp& app, bool dial_up_service);

}  // namespace tarvo::smart
