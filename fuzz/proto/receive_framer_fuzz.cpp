// Invariants of the receive framer over any byte stream, any pattern of gaps and any pattern of a
// full receive queue: every byte ends up in exactly one item, in order; raw runs hold 1..340 bytes;
// frames are valid confirms or indications of at most 340 bytes.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "proto/frame.h"
#include "proto/receive_framer.h"

namespace {

using namespace tarvo::proto;

class CheckingSink : public ReceiveItemSink {
 public:
  explicit CheckingSink(uint32_t seed) : state_(seed | 1) {}
  void DeliverItem(ItemKind kind, std::span<const uint8_t> bytes) override {
    if (bytes.empty() || bytes.size() > kMaxRawRun) std::abort();
    if (kind == ItemKind::kFrame) {
      const auto view = ParseFrame(bytes);
      if (!view || (view->type != 0x43 && view->type != 0x69)) std::abort();
    }
    if (--room_ < 0) std::abort();  // more items than the room check promised
    out.insert(out.end(), bytes.begin(), bytes.end());
  }
  bool HasRoomForTwoItems() override {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 17;
    state_ ^= state_ << 5;
    const bool room = (state_ & 7) != 0;
    room_ = room ? 2 : 0;
    return room;
  }
  void Drain() { room_ = 2; }  // the main window frees the queue
  std::vector<uint8_t> out;

 private:
  uint32_t state_;
  int room_ = 2;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const uint32_t seed = data[0] | (data[1] << 8);
  const uint8_t* stream = data + 2;
  const size_t length = size - 2;

  CheckingSink sink(seed);
  ReceiveFramer framer(sink);
  // Gaps fall where the seed says: a cheap generator decides, per read, how much of it arrives.
  uint32_t gaps = seed * 2654435761u + 1;
  size_t pos = 0;
  ReadRequest request = framer.Next(0);
  while (pos < length) {
    if (request.stop()) {
      sink.Drain();
      request = framer.Next(0);
      continue;
    }
    gaps = gaps * 1103515245u + 12345u;
    size_t n = request.count;
    if ((gaps >> 16) % 16 == 0) n = (gaps >> 8) % (request.count + 1);
    n = n < length - pos ? n : length - pos;
    std::memcpy(request.where, stream + pos, n);
    pos += n;
    request = framer.Next(n);
  }
  // Close: Finish keeps what it cannot deliver for lack of room, so retry as the next open would.
  for (int attempt = 0; attempt < 1000 && sink.out.size() != length; ++attempt) {
    sink.Drain();
    framer.Finish();
  }
  if (sink.out.size() != length || std::memcmp(sink.out.data(), stream, length) != 0) std::abort();
  return 0;
}
