// Any bytes as a capture for `tarvo decode`, read through a file descriptor as the command reads
// it. Reading gives exactly the bytes of the file; every line is a received line; without
// interpretation the lines hold every byte once, in order.
//
// Input: a flags byte, then the capture. Flags bit 0: decode with a small event definition set.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "cli/capture_decoder.h"
#include "platform/fakes/fake_user_dialogs.h"
#include "proto/hex_text.h"
#include "vezazodir/defs/definition_loader.h"
#include "vezazodir/defs/packet_interpreter.h"

namespace {

using namespace tarvo;

void Check(bool condition) {
  if (!condition) std::abort();
}

class SetInterpreter final : public vezazodir::PacketInterpreter {
 public:
  explicit SetInterpreter(const vezazodir::DefinitionSet& set) : set_(set) {}
  bool InterpretPacket(std::span<const uint8_t> packet, bool, std::string& line) override {
    return vezazodir::InterpretPacket(set_, packet, line);
  }

 private:
  const vezazodir::DefinitionSet& set_;
};

constexpr std::string_view kEvents =
    "#\n43,00,\"GAP_INQUIRY\"\n01,\"Status\"\n#\n"
    "69,25,\"VELDA_READY\"\n04,\"Version\",T\n";

// The capture as `tarvo decode FILE` gets it: from a file, through read().
std::vector<uint8_t> ReadBack(const uint8_t* data, std::size_t size) {
  const int fd = ::memfd_create("capture", MFD_CLOEXEC);
  Check(fd >= 0);
  for (std::size_t done = 0; done < size;) {
    const ssize_t n = ::write(fd, data + done, size - done);
    Check(n > 0);
    done += static_cast<std::size_t>(n);
  }
  Check(::lseek(fd, 0, SEEK_SET) == 0);
  std::vector<uint8_t> bytes;
  Check(cli::ReadToEnd(fd, bytes) == 0);
  ::close(fd);
  return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static platform::FakeUserDialogs quiet;
  static const vezazodir::DefinitionSet events =
      vezazodir::LoadDefinitionsFromText(kEvents, vezazodir::DefinitionKind::kEvent, quiet);
  static SetInterpreter interpreter(events);
  if (size == 0) return 0;
  const bool interpret = (data[0] & 1) != 0;
  const std::vector<uint8_t> capture = ReadBack(data + 1, size - 1);
  Check(capture == std::vector<uint8_t>(data + 1, data + size));

  std::string out;
  cli::DecodeCapture(capture, interpret ? &interpreter : nullptr,
                     [&](std::string_view block) { out.append(block); });
  Check(capture.empty() == out.empty());
  std::string hex;
  for (std::size_t start = 0; start < out.size();) {
    const std::size_t end = out.find('\n', start);
    Check(end != std::string::npos);
    const std::string_view line(out.data() + start, end - start);
    Check(line.starts_with("Rx"));
    if (!interpret) {
      Check(line.starts_with("Rx(RAW):  "));
      for (char c : line.substr(10)) {
        if (c != ',') hex.push_back(c);
      }
    }
    start = end + 1;
  }
  if (!interpret) Check(proto::ParseHexPairs(hex).value_or(std::vector<uint8_t>{}) == capture);
  return 0;
}
