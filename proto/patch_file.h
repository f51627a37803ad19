#pragma once
// ROM patch files (".rpf"): the layout and its parser, shared by both programs. The workbench lists
// and verifies a file before it sends it (vezazodir/tools/patch_file.h); both cut it into
// WRITE_ROM_PATCH payloads, each by its own rule (patch_packets.h, panel_patch_packets.h).
//
// Layout (little-endian): PatchSize(4) FormatRev(2) NumSegs(2) DescLen(2) Description(DescLen)
// FWRev(4) FWPRev(4), NumSegs segments of Type(1) RAMAddr(4) VarAddr/ROMAddr(4) CodeLen(2)
// MetaDataChk(2) CodeChk(2) code(CodeLen), then CheckSum(2). Every check is Crc16.
//
// No length field (DescLen, NumSegs, CodeLen) can make the parser read past the end of the bytes it
// was given: a file that ends early is parsed as far as it goes and says where it ended.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace tarvo::proto {

inline constexpr std::size_t kPatchGlobalHeaderSize = 10;  // PatchSize .. DescLen
inline constexpr std::size_t kPatchRevisionsSize = 8;      // FWRev, FWPRev
inline constexpr std::size_t kPatchSegmentHeaderSize = 15;
inline constexpr std::size_t kPatchSegmentCheckedSize = 11;  // what MetaDataChk covers
inline constexpr std::size_t kPatchCheckSumSize = 2;
/// PatchSize, FormatRev, NumSegs, FWRev, FWPRev: the first packet of every download.
inline constexpr std::size_t kPatchGlobalPayloadSize = 16;

/// One segment as found in the file.
struct PatchSegmentInfo {
  std::size_t offset = 0;  // of its Type byte
  uint8_t type = 0;        // 0: hardware patch; anything else: software patch
  uint32_t ram_addr = 0;
  uint32_t var_or_rom_addr = 0;
  uint16_t code_len = 0;
  uint16_t meta_data_chk = 0;
  uint16_t code_chk = 0;
  bool meta_ok = false;
  bool code_ok = false;

  bool hardware() const { return type == 0; }
  std::size_t code_offset() const { return offset + kPatchSegmentHeaderSize; }
};

/// The field the file ends inside, kNone for a file that holds the whole patch.
enum class PatchFilePart : uint8_t {
  kNone,
  kHeader,
  kDescription,
  kRevisions,
  kSegmentMetaData,  // of segment number segments.size()
  kSegmentCode,      // of cut_segment
  kCheckSum,
};

/// The file's header fields and segments, as far as the file holds them.
struct PatchFileInfo {
  uint32_t patch_size = 0;
  uint16_t format_rev = 0;
  uint16_t num_segs = 0;
  uint16_t desc_len = 0;
  std::string description;  // the DescLen bytes, one character per byte (8-bit codes)
  uint32_t fw_rev = 0;
  uint32_t fwp_rev = 0;
  std::vector<PatchSegmentInfo> segments;       // the segments the file holds whole
  std::optional<PatchSegmentInfo> cut_segment;  // the one whose code the file ends inside
  std::size_t check_sum_offset = 0;             // where CheckSum starts
  uint16_t check_sum = 0;
  bool check_sum_ok = false;
  uint32_t total_size = 0;           // bytes the CheckSum covers, plus its own 2
  bool verification_failed = false;  // a CRC of a part the file holds does not match
  PatchFilePart ends_inside = PatchFilePart::kNone;

  bool complete() const { return ends_inside == PatchFilePart::kNone; }
  /// Complete and every CRC matches: the file may be downloaded.
  bool verified() const { return complete() && !verification_failed; }
};

/// Parses and checks `file`. Never reads beyond it.
PatchFileInfo ParsePatchFile(std::span<const uint8_t> file);

}  // namespace tarvo::proto
