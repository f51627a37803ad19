#include "vezazodir/tools/patch_file.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <fstream>

#include "proto/crc16.h"
#include "proto/hex_text.h"

namespace tarvo::vezazodir {
namespace {

// Reads little-endian fields in order; every read is preceded by Has(), so nothing past the end
// of the file is touched.
class FieldCursor {
 public:
  explicit FieldCursor(std::span<const uint8_t> bytes) : bytes_(bytes) {}

  bool Has(std::size_t count) const { return count <= bytes_.size() - offset_; }
  std::size_t offset() const { return offset_; }

  uint8_t U8() { return bytes_[offset_++]; }
  uint16_t U16() {
    const uint16_t low = U8();
    return static_cast<uint16_t>(low | (U8() << 8));
  }
  uint32_t U32() {
    const uint32_t low = U16();
    return low | (uint32_t{U16()} << 16);
  }
  std::span<const uint8_t> Take(std::size_t count) {
    const auto part = bytes_.subspan(offset_, count);
    offset_ += count;
    return part;
  }

 private:
  std::span<const uint8_t> bytes_;
  std::size_t offset_ = 0;
};

std::string_view Verdict(bool ok, std::string_view good, std::string_view bad) {
  return ok ? good : bad;
}

}  // namespace

PatchListing ListPatchFile(std::span<const uint8_t> file, std::string_view path) {
  PatchListing out;
  auto& lines = out.lines;
  auto& info = out.info;
  FieldCursor in(file);
  const auto truncated = [&](std::string_view where) {
    lines.push_back(
        fmt::format("Error: the file ends inside {} (after {} bytes)", where, file.size()));
    out.check = PatchCheck::kTruncated;
    return out;
  };

  lines.push_back(fmt::format("PatchFile:           {}", path));
  if (!in.Has(kPatchGlobalHeaderSize)) return truncated("the header");
  info.patch_size = in.U32();
  info.format_rev = in.U16();
  info.num_segs = in.U16();
  info.desc_len = in.U16();
  lines.push_back(
      fmt::format("PatchSize:           0x{:04x}({})", info.patch_size, info.patch_size));
  lines.push_back(fmt::format("FormatRev:           0x{:04x}", info.format_rev));
  lines.push_back(fmt::format("NumSegs:             0x{:04x}", info.num_segs));
  lines.push_back(fmt::format("Description(0x{:04x} bytes):", info.desc_len));
  if (!in.Has(info.desc_len)) return truncated("the description");
  const auto description = in.Take(info.desc_len);
  info.description.assign(description.begin(), description.end());
  lines.push_back(proto::EscapeControlBytes(info.description));
  if (!in.Has(kPatchRevisionsSize)) return truncated("FWRev and FWPRev");
  info.fw_rev = in.U32();
  info.fwp_rev = in.U32();
  lines.push_back(fmt::format("FWRev:               0x{:08x}", info.fw_rev));
  lines.push_back(fmt::format("FWPRev:              0x{:08x}", info.fwp_rev));

  // NumSegs is not trusted for anything but the loop: the file runs out long before a hostile
  // count.
  for (unsigned i = 0; i < info.num_segs; ++i) {
    lines.push_back(fmt::format("Segment {}:", i));
    if (!in.Has(kPatchSegmentHeaderSize)) {
      return truncated(fmt::format("the meta data of Segment {}", i));
    }
    PatchSegmentInfo segment;
    segment.offset = in.offset();
    const auto meta = file.subspan(segment.offset, 11);
    segment.type = in.U8();
    segment.ram_addr = in.U32();
    segment.var_or_rom_addr = in.U32();
    segment.code_len = in.U16();
    segment.meta_data_chk = in.U16();
    segment.code_chk = in.U16();
    lines.push_back(
        fmt::format("  Type:                {}", segment.hardware() ? "HW Patch" : "SW Patch"));
    lines.push_back(fmt::format("  RAMAddr:             0x{:08x}", segment.ram_addr));
    lines.push_back(fmt::format("  {}:             0x{:08x}",
                                segment.hardware() ? "ROMAddr" : "VarAddr",
                                segment.var_or_rom_addr));
    lines.push_back(fmt::format("  CodeLen:             0x{:04x} bytes", segment.code_len));
    segment.meta_ok = proto::Crc16(meta) == segment.meta_data_chk;
    lines.push_back(fmt::format("  MetaDataChk:         0x{:04x}{}", segment.meta_data_chk,
                                Verdict(segment.meta_ok, " - Ok", " - Invalid CRC")));
    if (!in.Has(segment.code_len)) return truncated(fmt::format("the code of Segment {}", i));
    segment.code_ok = proto::Crc16(in.Take(segment.code_len)) == segment.code_chk;
    lines.push_back(fmt::format("  CodeChk:             0x{:04x}{}", segment.code_chk,
                                Verdict(segment.code_ok, " - Ok", " - Invalid")));
    info.verification_failed |= !segment.meta_ok || !segment.code_ok;
    info.segments.push_back(segment);
  }

  if (!in.Has(kPatchCheckSumSize)) return truncated("CheckSum");
  info.check_sum_offset = in.offset();
  info.check_sum = in.U16();
  // The CheckSum covers everything before it except DescLen and the description, so a description
  // can be changed without a new CRC.
  const std::size_t description_end = kPatchGlobalHeaderSize + info.desc_len;
  uint16_t crc = proto::Crc16(file.first(8));
  crc = proto::Crc16Update(crc,
                           file.subspan(description_end, info.check_sum_offset - description_end));
  info.check_sum_ok = crc == info.check_sum;
  info.total_size =
      static_cast<uint32_t>(8 + (info.check_sum_offset - description_end) + kPatchCheckSumSize);
  lines.push_back(fmt::format("  CheckSum:            0x{:04x}{}", info.check_sum,
                              Verdict(info.check_sum_ok, " - OK", " - Invalid")));
  info.verification_failed |= !info.check_sum_ok;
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
