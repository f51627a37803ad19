#include "smart/serial/line_modes.h"

#include <cerrno>

namespace tarvo::smart {

namespace {

platform::Parity ToParity(ParityMode mode) {
  switch (mode) {
    case ParityMode::Even: return platform::Parity::kEven;
    case ParityMode::Mark: return platform::Parity::kMark;
    case ParityMode::Odd: return platform::Parity::kOdd;
    case ParityMode::Space: return platform::Parity::kSpace;
    case ParityMode::None: break;
  }
  return platform::Parity::kNone;
}

}  // namespace

int ToLineSettings(const PortSettings& settings, platform::LineSettings& out) {
  if (settings.data_bits != 8 || settings.stop_bits == StopBitsMode::OneAndHalf) return EINVAL;
  if (settings.baud == 0) return EINVAL;
  platform::LineSettings line;
  line.speed = settings.baud;
  line.parity = ToParity(settings.parity);
  line.stop_bits =
      settings.stop_bits == StopBitsMode::Two ? platform::StopBits::kTwo : platform::StopBits::kOne;
  switch (settings.flow) {
    case FlowMode::None: break;
    case FlowMode::CtsRts:
      line.cts_output_flow = true;
      line.rts_handshake = true;
      break;
    case FlowMode::CtsDtr: line.cts_output_flow = true; break;
    case FlowMode::DsrRts: line.rts_handshake = true; break;
    case FlowMode::DsrDtr: break;
    case FlowMode::XonXoff: line.xon_xoff = true; break;
  }
  out = line;
  return 0;
}

}  // namespace tarvo::smart
