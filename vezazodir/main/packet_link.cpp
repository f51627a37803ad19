#include "vezazodir/main/packet_link.h"

namespace tarvo::vezazodir {

void UartPacketLink::GenerateBreak() {
  if (!port_.UartIsOpen()) return;
  port_.UartSetBreak(true);
  clock_.Sleep(platform::Millis(30));
  port_.UartSetBreak(false);
}

}  // namespace tarvo::vezazodir
