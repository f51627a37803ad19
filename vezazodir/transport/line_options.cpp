#include "vezazodir/transport/line_options.h"

namespace tarvo::vezazodir {

platform::LineSettings LineSettingsFor(uint32_t speed, const LineOptions& options) {
  platform::LineSettings settings;
  settings.speed = speed;
  settings.parity = options.parity;
  settings.stop_bits = options.stop_bits;
  settings.cts_output_flow = options.cts_flow;
  settings.rts_handshake = options.rts_mode == RtsMode::kLowLevelDriver;
  settings.rts = true;
  settings.dtr = true;
  settings.xon_xoff = false;
  return settings;
}

uint32_t MillisPerByte(uint32_t speed) {
  return speed == 0 ? 0 : 9600 / speed + 1;
}

}  // namespace tarvo::vezazodir
