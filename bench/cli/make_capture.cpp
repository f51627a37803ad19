// Writes a receive capture for the decoder benchmarks: confirms and indications the shipped
// definitions know, with bursts of line noise between them.
// Usage: bench_make_capture FILE [MiB=64]
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

#include "proto/frame.h"
#include "proto/opcodes.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s FILE [MiB]\n", argv[0]);
    return 2;
  }
  const std::size_t size = (argc > 2 ? std::strtoul(argv[2], nullptr, 10) : 64) << 20;
  using tarvo::proto::Opcode;
  // A typical session: inquiry results, data, link events and confirms with a status byte.
  const struct {
    uint8_t type;
    Opcode opcode;
    std::size_t payload;
  } kinds[] = {
      {0x43, Opcode::GAP_INQUIRY, 1},         {0x69, Opcode::GAP_DEVICE_FOUND, 9},
      {0x43, Opcode::SPP_SEND_DATA, 2},       {0x69, Opcode::SPP_INCOMING_DATA, 40},
      {0x69, Opcode::GAP_ACL_ESTABLISHED, 7}, {0x43, Opcode::GAP_READ_LOCAL_BDA, 7},
  };
  std::mt19937 rng(42);
  std::vector<uint8_t> out;
  out.reserve(size + 512);
  std::vector<uint8_t> payload;
  while (out.size() < size) {
    if (rng() % 16 == 0) {
      for (std::size_t i = 0, n = 1 + rng() % 16; i < n; ++i) out.push_back(uint8_t(rng()));
      continue;
    }
    const auto& kind = kinds[rng() % std::size(kinds)];
    payload.assign(kind.payload, 0);
    for (auto& b : payload) b = static_cast<uint8_t>(rng());
    if (kind.opcode == Opcode::SPP_INCOMING_DATA && payload.size() >= 3) {
      payload[1] = static_cast<uint8_t>(payload.size() - 3);  // port, then a length of what follows
      payload[2] = 0;
    }
    payload[0] = kind.type == 0x43 ? 0 : payload[0];
    const auto frame = tarvo::proto::MakeFrame(kind.type, +kind.opcode, payload);
    out.insert(out.end(), frame.begin(), frame.end());
  }
  std::FILE* file = std::fopen(argv[1], "wb");
  if (!file || std::fwrite(out.data(), 1, out.size(), file) != out.size() || std::fclose(file)) {
    std::perror(argv[1]);
    return 1;
  }
  return 0;
}
