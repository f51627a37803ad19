#include "cli/capture_decoder.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "proto/receive_framer.h"
#include "vezazodir/main/traffic_log.h"

namespace tarvo::cli {
namespace {

// Collects the lines of every item into one large block, so a long capture costs few writes.
class LineCollector : public proto::ReceiveItemSink {
 public:
  LineCollector(vezazodir::PacketInterpreter* interpreter,
                const std::function<void(std::string_view)>& write)
      : interpreter_(interpreter), write_(write) {
    out_.reserve(kFlushAt + 4096);
  }
  void DeliverItem(proto::ItemKind kind, std::span<const uint8_t> bytes) override {
    vezazodir::MakeRxLine(line_, bytes, kind, interpreter_);
    out_.append(line_).push_back('\n');
    if (out_.size() >= kFlushAt) Flush();
  }
  bool HasRoomForTwoItems() override { return true; }
  void Flush() {
    if (!out_.empty()) write_(out_);
    out_.clear();
  }

 private:
  static constexpr std::size_t kFlushAt = 1 << 20;
  vezazodir::PacketInterpreter* interpreter_;
  const std::function<void(std::string_view)>& write_;
  std::string line_;
  std::string out_;
};

}  // namespace

int ReadToEnd(int fd, std::vector<uint8_t>& bytes) {
  constexpr std::size_t kBlock = 1 << 16;
  for (;;) {
    const std::size_t had = bytes.size();
    bytes.resize(had + kBlock);
    const ssize_t n = ::read(fd, bytes.data() + had, kBlock);
    const int error = errno;
    bytes.resize(had + (n > 0 ? static_cast<std::size_t>(n) : 0));
    if (n == 0) return 0;
    if (n < 0 && error != EINTR) return error;
  }
}

int ReadCapture(const std::string& name, std::vector<uint8_t>& bytes) {
  if (name == "-") return ReadToEnd(STDIN_FILENO, bytes);
  int fd = -1;
  do {
    fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return errno;
  const int error = ReadToEnd(fd, bytes);
  ::close(fd);
  return error;
}

void DecodeCapture(std::span<const uint8_t> capture, vezazodir::PacketInterpreter* interpreter,
                   const std::function<void(std::string_view)>& write) {
  LineCollector collector(interpreter, write);
  proto::ReceiveFramer framer(collector);
  proto::FeedStream(framer, capture);
  collector.Flush();
}

}  // namespace tarvo::cli
