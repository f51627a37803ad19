#pragma once
// The listing of a ROM patch file with its three CRC checks, as the "Firmware Patch" window shows
// it before anything may be sent. The file layout and its parser are proto/patch_file.h.
//
// The whole file is read into memory once and checked there, so what is verified is exactly what
// the download sends; a file that ends early is reported and is never downloaded.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "proto/patch_file.h"

namespace tarvo::vezazodir {

using proto::kPatchCheckSumSize;
using proto::kPatchGlobalHeaderSize;
using proto::kPatchRevisionsSize;
using proto::kPatchSegmentHeaderSize;
using proto::PatchFileInfo;
using proto::PatchSegmentInfo;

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
