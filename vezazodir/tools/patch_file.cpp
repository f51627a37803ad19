#include "vezazodir/tools/patch_file.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <fstream>

#include "proto/hex_text.h"

namespace tarvo::vezazodir {
namespace {

using proto::PatchFilePart;

std::string_view Verdict(bool ok, std::string_view good, std::string_view bad) {
  return ok ? good : bad;
}

// The lines of one segment up to and including its MetaDataChk.
void ListSegmentMetaData(const PatchSegmentInfo& segment, std::vector<std::string>& lines) {
  lines.push_back(
      fmt::format("  Type:                {}", segment.hardware() ? "HW Patch" : "SW Patch"));
  lines.push_back(fmt::format("  RAMAddr:             0x{:08x}", segment.ram_addr));
  lines.push_back(fmt::format("  {}:             0x{:08x}",
                              segment.hardware() ? "ROMAddr" : "VarAddr", segment.var_or_rom_addr));
  lines.push_back(fmt::format("  CodeLen:             0x{:04x} bytes", segment.code_len));
  lines.push_back(fmt::format("  MetaDataChk:         0x{:04x}{}", segment.meta_data_chk,
                              Verdict(segment.meta_ok, " - Ok", " - Invalid CRC")));
}

}  // namespace

PatchListing ListPatchFile(std::span<const uint8_t> file, std::string_view path) {
  PatchListing out;
  out.info = proto::ParsePatchFile(file);
  const PatchFileInfo& info = out.info;
  auto& lines = out.lines;
  const auto truncated = [&](std::string_view where) {
    lines.push_back(
        fmt::format("Error: the file ends inside {} (after {} bytes)", where, file.size()));
    out.check = PatchCheck::kTruncated;
    return out;
  };

  lines.push_back(fmt::format("PatchFile:           {}", path));
  if (info.ends_inside == PatchFilePart::kHeader) return truncated("the header");
  lines.push_back(
      fmt::format("PatchSize:           0x{:04x}({})", info.patch_size, info.patch_size));
  lines.push_back(fmt::format("FormatRev:           0x{:04x}", info.format_rev));
  lines.push_back(fmt::format("NumSegs:             0x{:04x}", info.num_segs));
  lines.push_back(fmt::format("Description(0x{:04x} bytes):", info.desc_len));
  if (info.ends_inside == PatchFilePart::kDescription) return truncated("the description");
  lines.push_back(proto::EscapeControlBytes(info.description));
  if (info.ends_inside == PatchFilePart::kRevisions) return truncated("FWRev and FWPRev");
  lines.push_back(fmt::format("FWRev:               0x{:08x}", info.fw_rev));
  lines.push_back(fmt::format("FWPRev:              0x{:08x}", info.fwp_rev));

  for (std::size_t i = 0; i < info.segments.size(); ++i) {
    const PatchSegmentInfo& segment = info.segments[i];
    lines.push_back(fmt::format("Segment {}:", i));
    ListSegmentMetaData(segment, lines);
    lines.push_back(fmt::format("  CodeChk:             0x{:04x}{}", segment.code_chk,
                                Verdict(segment.code_ok, " - Ok", " - Invalid")));
  }
  const std::size_t next = info.segments.size();
  if (info.ends_inside == PatchFilePart::kSegmentMetaData) {
    lines.push_back(fmt::format("Segment {}:", next));
    return truncated(fmt::format("the meta data of Segment {}", next));
  }
  if (info.ends_inside == PatchFilePart::kSegmentCode) {
    lines.push_back(fmt::format("Segment {}:", next));
    ListSegmentMetaData(*info.cut_segment, lines);
    return truncated(fmt::format("the code of Segment {}", next));
  }

  if (info.ends_inside == PatchFilePart::kCheckSum) return truncated("CheckSum");
  lines.push_back(fmt::format("  CheckSum:            0x{:04x}{}", info.check_sum,
                              Verdict(info.check_sum_ok, " - OK", " - Invalid")));
  if (info.total_size != info.patch_size) {
    lines.push_back(fmt::format("Error: TotalPatchSize ({}) != PatchSize ({})", info.total_size,
                                info.patch_size));
  }
  out.check = info.verification_failed ? PatchCheck::kCrcError : PatchCheck::kOk;
  return out;
}

std::optional<std::vector<uint8_t>> ReadPatchFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::vector<uint8_t> bytes;
  std::array<char, 65536> buffer;
  while (bytes.size() < kMaxPatchFileRead) {
    const std::size_t want = std::min(buffer.size(), kMaxPatchFileRead - bytes.size());
    in.read(buffer.data(), static_cast<std::streamsize>(want));
    const auto got = static_cast<std::size_t>(in.gcount());
    bytes.insert(bytes.end(), buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(got));
    if (in.bad()) return std::nullopt;  // a directory, an I/O error
    if (got < want) break;
  }
  return bytes;
}

std::string UnableToOpenPatchText(std::string_view path) {
  return fmt::format("Unable to open patch file {} for reading.", path);
}

std::string PatchCrcErrorText(std::string_view path) {
  return fmt::format("CRC error in patch file {}.", path);
}

std::string TruncatedPatchText(std::string_view path) {
  return fmt::format("Patch file {} is truncated: it ends before the end of the patch.", path);
}

}  // namespace tarvo::vezazodir
