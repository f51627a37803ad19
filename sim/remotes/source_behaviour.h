#pragma once
// File source: a remote serial port that sends a file (or a text, or a counting byte pattern) to
// the host once the link is open, in chunks at a steady pace. Parameters (one of the first three):
//   "file"        path of the file to send
//   "text"        a text to send
//   "pattern"     that many bytes 00 01 02 ... FF 00 01 ...
//   "chunk"       bytes per chunk (330)
//   "interval_ms" pause between chunks (5)
//   "rate_bps"    send no faster than a UART at this rate (10 bit times per byte): the pause after
//                 a chunk grows to the chunk's time on such a line
//   "start_ms"    pause after the link opened (0)
//   "release"     the remote device closes the link after the last chunk (false)
// Anything the host sends to it is dropped. In transparent mode the chunks reach the host raw.
// Commands: "send FILE", "send pattern N" (start again with these data).

#include <cstdint>
#include <memory>
#include <vector>

#include <nlohmann/json.hpp>

#include "sim/remotes/remote_behaviour.h"

namespace tarvo::sim {

struct SourceOptions {
  std::vector<uint8_t> data;
  std::size_t chunk = 330;
  platform::Millis interval{5};
  platform::Millis start{0};
  bool release = false;
  uint32_t rate_bps = 0;  // 0: only "interval_ms" paces
};

class SourceBehaviour final : public RemoteBehaviour {
 public:
  explicit SourceBehaviour(SourceOptions options) : options_(std::move(options)) {}
  void OnOpened(RemoteLink& link) override;
  uint8_t OnData(RemoteLink& link, std::span<const uint8_t> bytes) override;
  std::string OnCommand(RemoteLink& link, const std::vector<std::string>& words) override;
  std::string Describe() const override;

  /// The pause after a chunk of `n` bytes.
  platform::Millis PauseAfter(std::size_t n) const;

 private:
  void SendNext(RemoteLink& link, uint64_t run);

  SourceOptions options_;
  std::size_t sent_ = 0;
  uint64_t run_ = 0;  // a new "send" ends the run before it
};

std::unique_ptr<RemoteBehaviour> MakeSourceBehaviour(const nlohmann::json& config);

}  // namespace tarvo::sim
