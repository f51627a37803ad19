#include "tests/sim/patch_file.h"

#include <algorithm>

#include "proto/crc16.h"

namespace tarvo::sim::testing {
namespace {

void Put16(std::vector<uint8_t>& out, uint16_t v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}

void Put32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

uint16_t Get16(const std::vector<uint8_t>& b, std::size_t at) {
  return static_cast<uint16_t>(b[at] | (b[at + 1] << 8));
}

struct Parts {
  std::vector<uint8_t> global;              // 16 bytes
  std::vector<std::vector<uint8_t>> metas;  // 15 bytes each
  std::vector<std::vector<uint8_t>> codes;
  std::vector<uint8_t> checksum;  // 2 bytes
};

Parts Split(const std::vector<uint8_t>& file) {
  Parts p;
  const uint16_t desc = Get16(file, 8);
  const uint16_t segments = Get16(file, 6);
  p.global.assign(file.begin(), file.begin() + 8);
  p.global.insert(p.global.end(), file.begin() + 10 + desc, file.begin() + 18 + desc);
  std::size_t at = 18 + desc;
  for (uint16_t s = 0; s < segments; ++s) {
    p.metas.emplace_back(file.begin() + static_cast<std::ptrdiff_t>(at),
                         file.begin() + static_cast<std::ptrdiff_t>(at + 15));
    const uint16_t code = Get16(file, at + 9);
    p.codes.emplace_back(file.begin() + static_cast<std::ptrdiff_t>(at + 15),
                         file.begin() + static_cast<std::ptrdiff_t>(at + 15 + code));
    at += 15 + code;
  }
  p.checksum.assign(file.begin() + static_cast<std::ptrdiff_t>(at),
                    file.begin() + static_cast<std::ptrdiff_t>(at + 2));
  return p;
}

}  // namespace

std::vector<uint8_t> BuildPatchFile(const PatchFile& patch) {
  std::vector<uint8_t> segments;
  for (const PatchSegment& s : patch.segments) {
    std::vector<uint8_t> meta;
    meta.push_back(s.type);
    Put32(meta, s.ram_addr);
    Put32(meta, s.var_addr);
    Put16(meta, static_cast<uint16_t>(s.code.size()));
    Put16(meta, proto::Crc16(meta));
    Put16(meta, proto::Crc16(s.code));
    segments.insert(segments.end(), meta.begin(), meta.end());
    segments.insert(segments.end(), s.code.begin(), s.code.end());
  }
  std::vector<uint8_t> global;  // PatchSize, FormatRev, NumSegs
  Put32(global, static_cast<uint32_t>(8 + 8 + segments.size() + 2));
  Put16(global, patch.format_rev);
  Put16(global, static_cast<uint16_t>(patch.segments.size()));
  std::vector<uint8_t> revisions;
  Put32(revisions, patch.fw_rev);
  Put32(revisions, patch.fwp_rev);

  uint16_t crc = proto::Crc16Update(proto::kCrc16Init, global);
  crc = proto::Crc16Update(crc, revisions);
  crc = proto::Crc16Update(crc, segments);

  std::vector<uint8_t> file = global;
  Put16(file, static_cast<uint16_t>(patch.description.size()));
  file.insert(file.end(), patch.description.begin(), patch.description.end());
  file.insert(file.end(), revisions.begin(), revisions.end());
  file.insert(file.end(), segments.begin(), segments.end());
  Put16(file, crc);
  return file;
}

std::vector<std::vector<uint8_t>> CutLikeWorkbench(const std::vector<uint8_t>& file) {
  const Parts p = Split(file);
  std::vector<std::vector<uint8_t>> packets{p.global};
  for (std::size_t s = 0; s < p.metas.size(); ++s) {
    std::vector<uint8_t> packet = p.metas[s];
    std::size_t sent = 0;
    do {
      const std::size_t n = std::min(p.codes[s].size() - sent, 333 - packet.size());
      packet.insert(packet.end(), p.codes[s].begin() + static_cast<std::ptrdiff_t>(sent),
                    p.codes[s].begin() + static_cast<std::ptrdiff_t>(sent + n));
      sent += n;
      packets.push_back(std::move(packet));
      packet.clear();
    } while (sent < p.codes[s].size());
  }
  packets.push_back(p.checksum);
  return packets;
}

std::vector<std::vector<uint8_t>> CutLikePanel(const std::vector<uint8_t>& file) {
  const Parts p = Split(file);
  std::vector<std::vector<uint8_t>> packets{p.global, {}};
  auto add = [&](uint8_t byte) {
    if (packets.back().size() > 332) packets.emplace_back();
    packets.back().push_back(byte);
  };
  for (std::size_t s = 0; s < p.metas.size(); ++s) {
    if (packets.back().size() + 15 > 333) packets.emplace_back();
    packets.back().insert(packets.back().end(), p.metas[s].begin(), p.metas[s].end());
    for (uint8_t b : p.codes[s]) add(b);
  }
  for (uint8_t b : p.checksum) add(b);
  return packets;
}

}  // namespace tarvo::sim::testing
