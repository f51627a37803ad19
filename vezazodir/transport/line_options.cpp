#include "vezazodir/transport/line_options.h"

namespace tarvo::vezazodir {

uint8_t MakeLineOptions(const LineOptionFields& fields) {
  return static_cast<uint8_t>((fields.parity & 0x03) | ((fields.stop_bits & 0x03) << 2) |
                              (fields.cts_flow ? 0x10 : 0) |
                              ((static_cast<uint8_t>(fields.rts_mode) & 0x03) << 5));
}

LineOptionFields SplitLineOptions(uint8_t options) {
  LineOptionFields fields;
  fields.parity = options & 0x03;
  fields.stop_bits = ((options >> 2) & 0x03) == 2 ? 2 : 1;
  fields.cts_flow = (options & 0x10) != 0;
  fields.rts_mode = static_cast<RtsMode>((options >> 5) & 0x03);
  return fields;
}

platform::LineSettings LineSettingsFor(uint32_t speed, uint8_t options) {
  const LineOptionFields fields = SplitLineOptions(options);
  platform::LineSettings settings;
  settings.speed = speed;
  switch (fields.parity) {
    case 1: settings.parity = platform::Parity::kOdd; break;
    case 2: settings.parity = platform::Parity::kEven; break;
    default: settings.parity = platform::Parity::kNone; break;
  }
  settings.stop_bits = fields.stop_bits;
  settings.cts_output_flow = fields.cts_flow;
  settings.rts_handshake = fields.rts_mode == RtsMode::kLowLevelDriver;
  settings.rts = true;
  settings.dtr = true;
  settings.xon_xoff = false;
  return settings;
}

uint32_t MillisPerByte(uint32_t speed) {
  return speed == 0 ? 0 : 9600 / speed + 1;
}

}  // namespace tarvo::vezazodir
