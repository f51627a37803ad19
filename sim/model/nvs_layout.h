#pragma once
// The module's 8192-byte NVS and where the settings live in it. The block from 287 to 837 is the
// one the control panel mirrors from WRITE_NVS indications and writes back after a restart of a
// module without EEPROM, so it holds the identity, the security and port settings and the first
// service record; the other records follow it.

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "sim/model/module_settings.h"

namespace tarvo::sim {

inline constexpr std::size_t kNvsSize = 8192;
using NvsImage = std::array<uint8_t, kNvsSize>;

namespace nvs {
inline constexpr std::size_t kMagic = 0;      // "VELD"
inline constexpr std::size_t kLayout = 4;     // layout version, 1
inline constexpr std::size_t kFirmware = 5;   // four ASCII digits
inline constexpr std::size_t kAddress = 287;  // 6 bytes, least significant first
inline constexpr std::size_t kClass = 293;    // 3 bytes
inline constexpr std::size_t kNameLength = 296;
inline constexpr std::size_t kName = 297;  // 30 bytes, zero padded
inline constexpr std::size_t kPinLength = 327;
inline constexpr std::size_t kPin = 328;  // 16 bytes, zero padded
inline constexpr std::size_t kConnectable = 344;
inline constexpr std::size_t kDiscoverable = 345;
inline constexpr std::size_t kPortsToOpen = 346;  // 4 bytes
inline constexpr std::size_t kForceMaster = 350;
inline constexpr std::size_t kAudioConfig = 351;  // 2 bytes
inline constexpr std::size_t kUartSpeedCode = 353;
inline constexpr std::size_t kOperationMode = 354;
inline constexpr std::size_t kEventFilter = 355;
inline constexpr std::size_t kSecurityMode = 356;
inline constexpr std::size_t kLinkPolicy = 357;      // 2 bytes
inline constexpr std::size_t kLinkTimeout = 359;     // 2 bytes
inline constexpr std::size_t kLinkLatency = 361;     // 2 bytes
inline constexpr std::size_t kClockFrequency = 363;  // 4 bytes
inline constexpr std::size_t kUartBaud = 367;        // 4 bytes
inline constexpr std::size_t kRecordEnables = 371;   // bit i: slot i enabled
inline constexpr std::size_t kRecord0 = 372;  // 2-byte length (0 or 0xFFFF: free), then the record
/// Pairings: a count, then the addresses. Inside the mirrored block, so a module without EEPROM
/// gets them back with the host's restore after a restart.
inline constexpr std::size_t kPairingCount = kRecord0 + 2 + kMaxRecordSize;  // 707
inline constexpr std::size_t kPairings = kPairingCount + 1;                  // 6 bytes each
inline constexpr std::size_t kRestoredEnd = 838;  // first byte after the mirrored block
inline constexpr std::size_t kRecordSlotSize = 2 + 340;
/// Slots 1 to 7 follow the mirrored block.
inline constexpr std::size_t kRecordSlot(std::size_t slot) {
  return slot == 0 ? kRecord0 : kRestoredEnd + (slot - 1) * kRecordSlotSize;
}
inline constexpr std::size_t kUserArea = kRestoredEnd + (kRecordSlots - 1) * kRecordSlotSize;
static_assert(kPairings + 6 * kMaxPairings <= kRestoredEnd);
static_assert(kUserArea <= kNvsSize);
}  // namespace nvs

/// An erased NVS (0xFF) with the header and the given settings.
NvsImage FreshNvsImage(const ModuleSettings& settings, const std::string& firmware);

void StoreSettings(const ModuleSettings& settings, NvsImage& image);

/// Reads the settings back. A field that holds no valid value (erased to 0xFF, or a length beyond
/// its room) takes the value from `fallback`, so a partly written block never yields a broken
/// module.
ModuleSettings LoadSettings(const NvsImage& image, const ModuleSettings& fallback);

/// A run of NVS bytes that changed, as a WRITE_NVS indication carries it.
struct NvsRun {
  uint16_t address = 0;
  std::vector<uint8_t> bytes;
};

/// What changed from `before` to `after`, as runs of at most `max_run` bytes. A changed setting is
/// reported whole (a name with its length byte, every byte of a number, a whole record slot), so a
/// host that mirrors the runs never holds half a setting.
std::vector<NvsRun> ChangedRuns(const NvsImage& before, const NvsImage& after,
                                std::size_t max_run = 255);

}  // namespace tarvo::sim
