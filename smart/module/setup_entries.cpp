#include "smart/module/setup_entries.h"

#include "smart/module/command_builders.h"
#include "smart/module/inquiry_step.h"
#include "smart/module/panel_app.h"

namespace tarvo::smart {

void StartGeneralInit(PanelApp& app) {
  app.CurrentOperation = 1;
  SendRestoreFactorySettings(app);
}

void StartReset(PanelApp& app) {
  if (app.has_eeprom) {
    app.CurrentOperation = 0;
    SendReset(app);
  } else if (app.PatchLoaded()) {
    app.CurrentOperation = 10;
    SendChangeLocalBdAddress(app, proto::BdAddress{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF});
  } else {
    app.CurrentOperation = 3;
    SendSetDefaultAudioConfig(app);
  }
}

bool StartPatchDownload(PanelApp& app) {
  if (!app.PatchLoaded()) return false;
  app.CurrentOperation = 250;
  app.PatchPacketIndex = 0;
  return SendWriteRomPatch(app, 0);
}

void StartEnableService(PanelApp& app, uint8_t record, bool enable) {
  if (record < app.service_enabled.size()) app.service_enabled[record] = enable;
  app.ports_to_open = 0;
  for (std::size_t i = 0; i < app.service_enabled.size(); ++i) {
    if (app.service_enabled[i]) app.ports_to_open |= 1u << i;
  }
  app.CurrentOperation = 50;
  SendEnableSdpRecord(app, record, enable);
}

void StartInquiry(PanelApp& app) {
  app.CurrentOperation = 101;
  app.inquiry.device_count = 0;
  app.AddStatus("Inquiry started ...");
  InquiryStep(app);
}

void StartNameCollection(PanelApp& app) {
  app.AddStatus("Collecting Remote Names ...");
  app.CurrentOperation = 105;
  app.inquiry.name_index = 0;
  SendRemoteDeviceName(app, 0);
}

}  // namespace tarvo::smart
