#include "smart/module/audio_refresh.h"

#include "smart/module/at_senders.h"
#include "smart/module/panel_app.h"

namespace tarvo::smart {

namespace {
constexpr uint16_t kInterlacedScanFirmware = 500;
}  // namespace

void RefreshAudio(PanelApp& app) {
  const platform::Millis now = app.Now();
  if (app.hs_state == 21) {
    if (now - app.ring_time > kHeadsetBlinkInterval) {
      app.headset_led_lit = !app.headset_led_lit;
      app.ring_time = now;
    }
  } else {
    app.headset_led_lit = app.port_open[kHeadsetPort];
  }
  if (app.hs_state == 40) {
    // The gateway is stored: the module stops being discoverable.
    app.hs_state = 0;
    app.awaiting_gateway = false;
    app.SetScanMode(app.firmware_version < kInterlacedScanFirmware ? 0x81 : 0x01, 0x00);
  }
  if (app.ag_state == 6 && app.port_open[kAudioGatewayPort]) app.use_stored_device = true;
  if (app.ag_state == 13 && now - app.ring_time > kRingInterval) {
    app.ring_time = now;
    SendRing(app, kAudioGatewayPort);
  }
}

}  // namespace tarvo::smart
