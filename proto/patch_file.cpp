#include "proto/patch_file.h"

#include "proto/crc16.h"
#include "proto/payload_reader.h"

namespace tarvo::proto {

PatchFileInfo ParsePatchFile(std::span<const uint8_t> file) {
  PatchFileInfo info;
  PayloadReader in(file);
  const auto ends_inside = [&](PatchFilePart part) {
    info.ends_inside = part;
    return info;
  };

  if (!in.Has(kPatchGlobalHeaderSize)) return ends_inside(PatchFilePart::kHeader);
  info.patch_size = *in.U32();
  info.format_rev = *in.U16();
  info.num_segs = *in.U16();
  info.desc_len = *in.U16();
  const auto description = in.Take(info.desc_len);
  if (!description) return ends_inside(PatchFilePart::kDescription);
  info.description.assign(description->begin(), description->end());
  if (!in.Has(kPatchRevisionsSize)) return ends_inside(PatchFilePart::kRevisions);
  info.fw_rev = *in.U32();
  info.fwp_rev = *in.U32();

  // NumSegs is not trusted for anything but the loop: the file runs out long before a hostile
  // count.
  for (unsigned i = 0; i < info.num_segs; ++i) {
    if (!in.Has(kPatchSegmentHeaderSize)) return ends_inside(PatchFilePart::kSegmentMetaData);
    PatchSegmentInfo segment;
    segment.offset = in.position();
    segment.meta_ok = Crc16(file.subspan(segment.offset, kPatchSegmentCheckedSize)) ==
                      U16At(file, segment.offset + kPatchSegmentCheckedSize);
    segment.type = *in.U8();
    segment.ram_addr = *in.U32();
    segment.var_or_rom_addr = *in.U32();
    segment.code_len = *in.U16();
    segment.meta_data_chk = *in.U16();
    segment.code_chk = *in.U16();
    const auto code = in.Take(segment.code_len);
    if (!code) {
      info.cut_segment = segment;
      return ends_inside(PatchFilePart::kSegmentCode);
    }
    segment.code_ok = Crc16(*code) == segment.code_chk;
    info.verification_failed |= !segment.meta_ok || !segment.code_ok;
    info.segments.push_back(segment);
  }

  if (!in.Has(kPatchCheckSumSize)) return ends_inside(PatchFilePart::kCheckSum);
  info.check_sum_offset = in.position();
  info.check_sum = *in.U16();
  // The CheckSum covers everything before it except DescLen and the description, so a description
  // can be changed without a new CRC.
  const std::size_t description_end = kPatchGlobalHeaderSize + info.desc_len;
  uint16_t crc = Crc16(file.first(8));
  crc = Crc16Update(crc, file.subspan(description_end, info.check_sum_offset - description_end));
  info.check_sum_ok = crc == info.check_sum;
  info.total_size =
      static_cast<uint32_t>(8 + (info.check_sum_offset - description_end) + kPatchCheckSumSize);
  info.verification_failed |= !info.check_sum_ok;
  return info;
}

}  // namespace tarvo::proto
