#include "sim/model/patch_assembler.h"

#include <algorithm>

#include "proto/crc16.h"
#include "proto/payload_reader.h"
#include "proto/status_codes.h"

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
    if (packet.size() < kGlobalSize) return Fail(proto::status::kPatchSplitMetaData);
    if (const uint8_t result = StartGlobal(packet.first(kGlobalSize));
        result != proto::status::kPatchNext) {
      return Fail(result);
    }
    at = kGlobalSize;
  }
  while (at < packet.size()) {
    const std::span<const uint8_t> rest = packet.subspan(at);
    switch (stage_) {
      case Stage::kMeta: {
        if (rest.size() < kMetaSize) return Fail(proto::status::kPatchSplitMetaData);
        if (const uint8_t result = TakeMeta(rest.first(kMetaSize));
            result != proto::status::kPatchNext) {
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
          if (code_crc_ != code_check_) return Fail(proto::status::kPatchCrc);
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
          if (at != packet.size()) return Fail(proto::status::kPatchSplitMetaData);
          if (proto::U16At(checksum_bytes_, 0) != file_crc_) return Fail(proto::status::kPatchCrc);
          applied_revision_ = revision_;
          applied_segments_ = segments_;
          stage_ = Stage::kGlobal;
          return proto::status::kSuccess;
        }
        break;
      }
      case Stage::kGlobal: return Fail(proto::status::kPatchSplitMetaData);
    }
  }
  return proto::status::kPatchNext;
}

uint8_t PatchAssembler::StartGlobal(std::span<const uint8_t> global) {
  // PatchSize(4) FormatRev(2) NumSegs(2) FWRev(4) FWPRev(4); PatchSize is not checked.
  proto::PayloadReader in(global);
  in.Skip(4);
  const auto format_rev = in.U16();
  const auto segments_field = in.U16();
  const auto fw_rev = in.U32();
  const auto revision = in.U32();
  if (!revision) return proto::status::kPatchSplitMetaData;
  const uint16_t segments = *segments_field;
  if (limits_.format_rev && *format_rev != *limits_.format_rev)
    return proto::status::kPatchFormatRevision;
  if (limits_.fw_rev && *fw_rev != *limits_.fw_rev) return proto::status::kPatchNotApplicable;
  if (segments > limits_.max_segments) return proto::status::kPatchNoResources;
  segments_ = segments;
  segments_done_ = 0;
  code_total_ = 0;
  checksum_count_ = 0;
  revision_ = *revision;
  file_crc_ = proto::Crc16(global);
  stage_ = segments_ == 0 ? Stage::kCheckSum : Stage::kMeta;
  return proto::status::kPatchNext;
}

uint8_t PatchAssembler::TakeMeta(std::span<const uint8_t> meta) {
  // Type(1) RAMAddr(4) VarAddr/ROMAddr(4) CodeLen(2) MetaDataChk(2) CodeChk(2)
  proto::PayloadReader in(meta);
  const auto type = in.U8();
  const auto ram_field = in.U32();
  const auto var_field = in.U32();
  const auto length_field = in.U16();
  const auto meta_check = in.U16();
  const auto code_check = in.U16();
  if (!code_check) return proto::status::kPatchSplitMetaData;
  if (proto::Crc16(meta.first(11)) != *meta_check) return proto::status::kPatchCrc;
  const bool software = *type != 0;
  const uint32_t ram_addr = *ram_field;
  const uint32_t var_addr = *var_field;
  const uint16_t code_length = *length_field;
  if (!InRam(limits_, ram_addr, code_length) || (software && !InRam(limits_, var_addr, 0))) {
    return proto::status::kPatchAddressRange;
  }
  code_total_ += code_length;
  if (code_total_ > limits_.max_code_bytes) return proto::status::kPatchTooBig;
  file_crc_ = proto::Crc16Update(file_crc_, meta);
  code_left_ = code_length;
  code_check_ = *code_check;
  code_crc_ = proto::kCrc16Init;
  if (code_left_ > 0) {
    stage_ = Stage::kCode;
  } else {
    if (code_crc_ != code_check_) return proto::status::kPatchCrc;
    ++segments_done_;
    stage_ = segments_done_ < segments_ ? Stage::kMeta : Stage::kCheckSum;
  }
  return proto::status::kPatchNext;
}

uint8_t PatchAssembler::Fail(uint8_t status) {
  stage_ = Stage::kGlobal;
  return status;
}

}  // namespace tarvo::sim
