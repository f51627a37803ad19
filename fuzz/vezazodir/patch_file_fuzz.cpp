// Any bytes as a ROM patch file: the listing never reads past the end; a file that passes it is cut
// into packets that stay within one payload each and together hold exactly the file's segments and
// CheckSum.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "proto/frame.h"
#include "proto/patch_packets.h"
#include "vezazodir/tools/patch_file.h"

namespace {

using namespace tarvo::vezazodir;
using tarvo::proto::kPatchGlobalPayloadSize;
using tarvo::proto::PatchPacketCutter;

void Check(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::span<const uint8_t> file(data, size);
  const PatchListing listing = ListPatchFile(file, "fuzz.rpf");
  Check(!listing.lines.empty());
  if (listing.check != PatchCheck::kOk) return 0;
  Check(listing.info.check_sum_offset + kPatchCheckSumSize <= size);

  PatchPacketCutter cutter(file, listing.info);
  std::array<uint8_t, tarvo::proto::kMaxPayload> payload{};
  std::vector<uint8_t> stream;
  Check(cutter.Next(payload) == kPatchGlobalPayloadSize);
  for (std::size_t n; (n = cutter.Next(payload)) != 0;) {
    Check(n <= payload.size());
    stream.insert(stream.end(), payload.begin(), payload.begin() + static_cast<std::ptrdiff_t>(n));
  }
  Check(cutter.CheckSumCut());
  const std::size_t segments_at =
      kPatchGlobalHeaderSize + listing.info.desc_len + kPatchRevisionsSize;
  Check(stream.size() == listing.info.check_sum_offset + kPatchCheckSumSize - segments_at);
  Check(std::equal(stream.begin(), stream.end(),
                   file.begin() + static_cast<std::ptrdiff_t>(segments_at)));
  return 0;
}
