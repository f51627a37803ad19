// Any bytes as the file the binary file sender reads, read from a real file descriptor. The chunks
// sent hold at most 340 bytes each, never more than four wait for their TxDone, and together they
// are the file, or a prefix of it when the file shrinks under the sender (a short read ends the
// transfer as failed, never as done).
//
// Input: a byte that, when not 0, cuts the file to that many 340-byte chunks once sending began;
// then the file.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "platform/fakes/fake_clock.h"
#include "platform/fakes/fake_user_dialogs.h"
#include "vezazodir/tools/file_sender.h"

namespace {

using namespace tarvo;
using namespace tarvo::vezazodir;

void Check(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const std::size_t cut_chunks = data[0];
  const uint8_t* file_bytes = data + 1;
  const std::size_t file_size = size - 1;

  const int fd = ::memfd_create("sent", MFD_CLOEXEC);
  Check(fd >= 0);
  for (std::size_t done = 0; done < file_size;) {
    const ssize_t n = ::write(fd, file_bytes + done, file_size - done);
    Check(n > 0);
    done += static_cast<std::size_t>(n);
  }

  platform::FakeClock clock;
  platform::FakeUserDialogs dialogs;
  std::vector<uint8_t> sent;
  int waiting = 0;  // chunks queued and not yet written
  FileSender sender(
      [&](std::span<const uint8_t> chunk) {
        Check(!chunk.empty() && chunk.size() <= kSendChunkSize);
        Check(++waiting <= static_cast<int>(kSendStartCredit));
        sent.insert(sent.end(), chunk.begin(), chunk.end());
        return true;
      },
      clock, clock, dialogs);
  std::optional<SendResult> result;
  sender.SetFinished([&](SendResult r) { result = r; });
  Check(sender.Open("/proc/self/fd/" + std::to_string(fd)));
  sender.Shown();
  if (cut_chunks != 0 && cut_chunks * kSendChunkSize < file_size) {
    Check(::ftruncate(fd, static_cast<off_t>(cut_chunks * kSendChunkSize)) == 0);
  }
  while (!result) {
    Check(waiting > 0);  // a transfer that still runs has something waiting for its TxDone
    --waiting;
    sender.OnTxDone();
  }
  sender.Closed();
  ::close(fd);

  Check(sent.size() <= file_size);
  Check(std::equal(sent.begin(), sent.end(), file_bytes));
  if (*result == SendResult::kDone) Check(sent.size() == file_size);
  return 0;
}
