#pragma once
// File source: a remote serial port that sends a file (or a text, or a counting byte pattern) to
// the host once the link is open, in chunks at a steady pace. Parameters (one of the first three):
//   "file"        path of the file to send
//   "text"        a text to send
//   "pattern"     that many bytes 00 01 02 ... FF 00 01 ...
//   "chunk"       bytes per chunk (330)
//   "interval_ms" pause between chunks (5)
//   "start_ms"    pause after the link opened (0)
//   "release"     the remote device closes the link after the last chunk (false)
// Anything the host sends to it is dropped.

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
};

class SourceBehaviour final : public RemoteBehaviour {
 public:
  explicit SourceBehaviour(SourceOptions options) : options_(std::move(options)) {}
  void OnOpened(RemoteLink& link) override;
  uint8_t OnData(RemoteLink& link, std::span<const uint8_t> bytes) override;
  std::string Describe() const override;

 private:
  void SendNext(RemoteLink& link);

  SourceOptions options_;
  std::size_t sent_ = 0;
};

std::unique_ptr<RemoteBehaviour> MakeSourceBehaviour(const nlohmann::json& config);

}  // namespace tarvo::sim
