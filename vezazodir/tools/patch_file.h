#pragma once
// ROM patch files (".rpf"): the layout, and the listing with its three CRC checks that the
// "Firmware Patch" window shows before anything may be sent.
//
// Layout (little-endian): PatchSize(4) FormatRev(2) NumSegs(2) DescLen(2) Description(DescLen)
// FWRev(4) FWPRev(4), NumSegs segments of Type(1) RAMAddr(4) VarAddr/ROMAddr(4) CodeLen(2)
// MetaDataChk(2) CodeChk(2) code(CodeLen), then CheckSum(2). Every check is proto::Crc16.
//
// The whole file is read into memory once and checked there, so what is verified is exactly what
// the download sends, and no length field (DescLen, NumSegs, CodeLen) can make a read go past the
// end: a file that ends early is reported and is never downloaded.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tarvo::vezazodir {

inline constexpr std::size_t kPatchGlobalHeaderSize = 10;  // PatchSize .. DescLen
inline constexpr std::size_t kPatchRevisionsSize = 8;      // FWRev, FWPRev
inline constexpr std::size_t kPatchSegmentHeaderSize = 15;
inline constexpr std::size_t kPatchCheckSumSize = 2;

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

/// The file's header fields and segments, as far as the file holds them.
struct PatchFileInfo {
  uint32_t patch_size = 0;
  uint16_t format_rev = 0;
  uint16_t num_segs = 0;
  uint16_t desc_len = 0;
  std::string description;  // the DescLen bytes, one character per byte (8-bit codes)
  uint32_t fw_rev = 0;
  uint32_t fwp_rev = 0;
  std::vector<PatchSegmentInfo> segments;
  std::size_t check_sum_offset = 0;  // E: where CheckSum starts
  uint16_t check_sum = 0;
  bool check_sum_ok = false;
  uint32_t total_size = 0;  // bytes the CheckSum covers, plus its own 2
  bool verification_failed = false;
};

enum class PatchCheck : uint8_t {
  kOk,         // all CRCs match: the file may be downloaded
  kCrcError,   // a CRC does not match
  kTruncated,  // the file ends before the last field its lengths announce
};

/// The listing: every line of the "Firmware Patch" status area, and the verdict.
struct PatchListing {
  std::vector<std::string> lines;
  PatchFileInfo info;
  PatchCheck check = PatchCheck::kTruncated;
};

/// Lists and verifies `file`, whose path is shown as given. Never reads beyond `file`.
PatchListing ListPatchFile(std::span<const uint8_t> file, std::string_view path);

/// More than any patch the module can take; bytes beyond it are never looked at (a patch ends with
/// its CheckSum, and what follows plays no part), so a device file cannot fill the memory.
inline constexpr std::size_t kMaxPatchFileRead = std::size_t{16} << 20;

/// Reads a file, at most kMaxPatchFileRead bytes of it; nullopt when it cannot be opened or read.
std::optional<std::vector<uint8_t>> ReadPatchFile(const std::string& path);

/// The message box texts of the listing (path filled in).
std::string UnableToOpenPatchText(std::string_view path);  // "Unable to open patch file %s ..."
std::string PatchCrcErrorText(std::string_view path);      // "CRC error in patch file %s."
std::string TruncatedPatchText(std::string_view path);     // a file that ends too early

}  // namespace tarvo::vezazodir
