#pragma once
// ModuleConfig: what kind of module is simulated and how fast it is: firmware version, EEPROM or
// not, initialisation mode, factory settings, timings and the limits a patch download is checked
// against. The scenario file fills it; every field has a default so velda-sim runs without one.

#include <cstdint>
#include <optional>
#include <string>

#include "platform/clock.h"
#include "sim/model/module_settings.h"

namespace tarvo::sim {

/// How long things take on air. Short by default so the programs feel quick against the simulator.
struct ModuleTiming {
  platform::Millis reset{150};          // RESET until VELDA_READY
  platform::Millis inquiry{1500};       // GAP_INQUIRY until its confirm
  platform::Millis page{40};            // paging a device that answers (ACL set-up)
  platform::Millis page_timeout{2000};  // paging a device that does not answer
  platform::Millis rfcomm{30};          // SPP channel set-up once the ACL link is up
  platform::Millis sdap{20};            // an SDP query on a connected SDAP link
  platform::Millis remote_name{40};     // a remote name request
  platform::Millis release{10};         // a link release
  platform::Millis sco{20};             // SCO link set-up
  platform::Millis power_save{15};      // sniff, park and hold changes
};

/// Checks of a ROM patch download; an unset limit accepts everything.
struct PatchLimits {
  std::optional<uint16_t> format_rev;  // the only format revision taken (0x83 otherwise)
  std::optional<uint32_t> fw_rev;      // the firmware revision a patch must be made for (0x84)
  uint32_t ram_start = 0x00000000;  // RAMAddr and VarAddr must lie in [ram_start, ram_end] (0x87)
  uint32_t ram_end = 0xFFFFFFFF;
  uint32_t max_code_bytes = 32768;  // all segments' code together (0x82)
  uint16_t max_segments = 64;       // (0x81)
};

struct ModuleConfig {
  std::string firmware = "0212";  // four ASCII digits in VELDA_READY
  /// Firmware 0106 sends each SDP record handle of SDAP_SERVICE_REQUEST as two 16-bit halves,
  /// each most significant byte first (hosts reorder p[3] p[2] p[5] p[4] for it).
  bool SwapsRecordHandles() const { return firmware == "0106"; }
  bool has_eeprom = true;
  /// The module always starts in initialisation mode: at power-on it waits for the auto-baud byte
  /// 0x01; after RESET it announces AWAIT_INITIALIZATION_EVENT/ENTER_BLUETOOTH_MODE at once.
  bool await_init = false;
  ModuleSettings factory;
  ModuleTiming timing;
  PatchLimits patch;
  /// Over a pty no break arrives: in transparent mode a whole request frame that follows at least
  /// this much silence is taken as the host's way out (0: off).
  platform::Millis implicit_break_gap{0};
};

}  // namespace tarvo::sim
