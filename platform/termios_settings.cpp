#include "platform/termios_settings.h"

namespace tarvo::platform {

void ApplyRawMode(termios& settings) {
  ::cfmakeraw(&settings);
  // cfmakeraw clears IGNBRK, which would put a NUL byte into the data for every break received;
  // the programs learn of breaks from the driver's counters instead.
  settings.c_iflag |= IGNBRK;
  settings.c_cflag |= CLOCAL | CREAD;
  settings.c_cc[VMIN] = 1;
  settings.c_cc[VTIME] = 0;
}

void ApplyParity(termios& settings, Parity parity) {
  settings.c_cflag &= ~static_cast<tcflag_t>(PARENB | PARODD | CMSPAR);
  settings.c_iflag &= ~static_cast<tcflag_t>(INPCK | IGNPAR | PARMRK);
  switch (parity) {
    case Parity::kNone: return;
    case Parity::kOdd: settings.c_cflag |= PARENB | PARODD; break;
    case Parity::kEven: settings.c_cflag |= PARENB; break;
    case Parity::kMark:  // stick parity: PARODD selects a 1 bit
      settings.c_cflag |= PARENB | CMSPAR | PARODD;
      break;
    case Parity::kSpace: settings.c_cflag |= PARENB | CMSPAR; break;
  }
  settings.c_iflag |= INPCK;
}

void ApplyStopBits(termios& settings, StopBits stop_bits) {
  if (stop_bits == StopBits::kTwo) {
    settings.c_cflag |= CSTOPB;
  } else {
    settings.c_cflag &= ~static_cast<tcflag_t>(CSTOPB);
  }
}

void ApplyHardwareFlow(termios& settings, bool cts_output_flow, bool rts_handshake) {
  if (cts_output_flow || rts_handshake) {
    settings.c_cflag |= CRTSCTS;
  } else {
    settings.c_cflag &= ~static_cast<tcflag_t>(CRTSCTS);
  }
}

void ApplySoftwareFlow(termios& settings, bool on) {
  settings.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY);
  if (on) {
    settings.c_iflag |= IXON | IXOFF;
  }
  settings.c_cc[VSTART] = 0x11;
  settings.c_cc[VSTOP] = 0x13;
}

}  // namespace tarvo::platform
