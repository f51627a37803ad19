#include "sim/model/patch_assembler.h"

#include <algorithm>

#include "proto/crc16.h"
#include "sim/model/payload_builder.h"
#include "sim/model/status_codes.h"

namespace tarvo::sim {
namespace {

constexpr std::size_t kGlobalSize = 16;
constexpr std::size_t kMetaSize = 15;

bool InRam(const PatchLimits& limits, uint32_t address, uint32_t length) {
  if (address < limits.ram_start || address > limits.ram_end) return false;
  return length == 0 || uint64_t{address} + length - 1 <= limits.ram_end;
}

}  // namespace

uint8_t PatchAssembler::Take(std::span<const uint8_t> packet) {
  std::size_t at = 0;
  if (stage_ == Stage::kGlobal) {
    if (packet.size() < kGlobalSize) return Fail(status::kPatchSplitMetaData);
    if (const uint8_t result = StartGlobal(packet.first(kGlobalSize));
        result != status::kPatchNext) {
      return Fail(result);
    }
    at = kGlobalSize;
  }
  while (at < packet.size()) {
    const std::span<const uint8_t> rest = packet.subspan(at);
    switch (stage_) {
      case Stage::kMeta: {
        if (rest.size() < kMetaSize) return Fail(status::kPatchSplitMetaData);
        if (const uint8_t result = TakeMeta(rest.first(kMetaSize)); result != status::kPatchNext) {
          return Fail(result);
        }
        at += kMetaSize;
        break;
      }
      case Stage::kCode: {
        const std::size_t n = std::min<std::size_t>(code_left_, rest.size());
        code_crc_ = proto::Crc16Update(code_crc_, rest.first(n));
        file_crc_ = proto::Crc16Update(file_crc_, rest.first(n));
        code_left_ -= static_cast<uint32_t>(n);
        at += n;
        if (code_left_ == 0) {
          if (code_crc_ != code_check_) return Fail(status::kPatchCrc);
          ++segments_done_;
          stage_ = segments_done_ < segments_ ? Stage::kMeta : Stage::kCheckSum;
        }
        break;
      }
      case Stage::kCheckSum: {
        checksum_bytes_[checksum_count_++] = rest[0];
        ++at;
        if (checksum_count_ == 2) {
          // Nothing may follow the CheckSum: the module cannot tell what it would belong to.
          if (at != packet.size()) return Fail(status::kPatchSplitMetaData);
          if (Le16(checksum_bytes_, 0) != file_crc_) return Fail(status::kPatchCrc);
          applied_revision_ = revision_;
          applied_segments_ = segments_;
          stage_ = Stage::kGlobal;
          return status::kSuccess;
        }
        break;
      }
      case Stage::kGlobal: return Fail(status::kPatchSplitMetaData);
    }
  }
  return status::kPatchNext;
}

uint8_t PatchAssembler::StartGlobal(std::span<const uint8_t> global) {
  // PatchSize(4) FormatRev(2) NumSegs(2) FWRev(4) FWPRev(4)
  const uint16_t format_rev = Le16(global, 4);
  const uint16_t segments = Le16(global, 6);
  const uint32_t fw_rev = Le32(global, 8);
  if (limits_.format_rev && format_rev != *limits_.format_rev) return status::kPatchFormatRevision;
  if (limits_.fw_rev && fw_rev != *limits_.fw_rev) return status::kPatchNotApplicable;
  if (segments > limits_.max_segments) return status::kPatchNoResources;
  segments_ = segments;
  segments_done_ = 0;
  code_total_ = 0;
  checksum_count_ = 0;
  revision_ = Le32(global, 12);
  file_crc_ = proto::Crc16(global);
  stage_ = segments_ == 0 ? Stage::kCheckSum : Stage::kMeta;
  return status::kPatchNext;
}

uint8_t PatchAssembler::TakeMeta(std::span<const uint8_t> meta) {
  // Type(1) RAMAddr(4) VarAddr/ROMAddr(4) CodeLen(2) MetaDataChk(2) CodeChk(2)
  if (proto::Crc16(meta.first(11)) != Le16(meta, 11)) return status::kPatchCrc;
  const bool software = meta[0] != 0;
  const uint32_t ram_addr = Le32(meta, 1);
  const uint32_t var_addr = Le32(meta, 5);
  const uint16_t code_length = Le16(meta, 9);
  if (!InRam(limits_, ram_addr, code_length) || (software && !InRam(limits_, var_addr, 0))) {
    return status::kPatchAddressRange;
  }
  code_total_ += code_length;
  if (code_total_ > limits_.max_code_bytes) return status::kPatchTooBig;
  file_crc_ = proto::Crc16Update(file_crc_, meta);
  code_left_ = code_length;
  code_check_ = Le16(meta, 13);
  code_crc_ = proto::kCrc16Init;
  if (code_left_ > 0) {
    stage_ = Stage::kCode;
  } else {
    if (code_crc_ != code_check_) return status::kPatchCrc;
    ++segments_done_;
    stage_ = segments_done_ < segments_ ? Stage::kMeta : Stage::kCheckSum;
  }
  return status::kPatchNext;
}

uint8_t PatchAssembler::Fail(uint8_t status) {
  stage_ = Stage::kGlobal;
  return status;
}

}  // namespace tarvo::sim
