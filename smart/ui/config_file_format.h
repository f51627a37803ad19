#pragma once
// The configuration file's bytes: no header, no version, no check sum; the fields of
// PanelConfiguration one after the other in its order, multi-byte values least significant byte
// first. The patch path carries its length as 1 byte below 255, else 0xFF and 16 bits below 65534,
// else 0xFF, 0xFFFF and 32 bits.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "smart/ui/panel_configuration.h"

namespace tarvo::smart {

/// Offsets of the fixed part (the patch path is the first field of variable length).
inline constexpr std::size_t kInquiryOffset = 28;
inline constexpr std::size_t kInquiryEntrySize = 41;
inline constexpr std::size_t kDeviceCountOffset = 4128;
inline constexpr std::size_t kPatchPathOffset = 4139;

/// The file for `config`. Flags are written as 0 or 1, "no choice" as 0xFF; the local name and the
/// PIN as their length byte and that many bytes.
std::vector<uint8_t> EncodeConfiguration(const PanelConfiguration& config);

struct ConfigReadResult {
  bool complete = false;
  /// The first field the file does not hold whole ("local name", "inquiry entry 3 name"); empty
  /// when complete.
  std::string missing_field;
};

/// Reads `file` field by field into `config`. A field the file holds only in part, and every field
/// after it, keeps the value `config` had; bytes after the last field are never looked at. Values
/// are taken the way the panel can hold them: a flag other than 0 reads as set, a choice outside
/// its list as none, a device count above 100 as 100, a name or PIN longer than its field is cut to
/// fit (its bytes are still stepped over so the fields after it stay in place).
ConfigReadResult ReadConfiguration(std::span<const uint8_t> file, PanelConfiguration& config);

}  // namespace tarvo::smart
